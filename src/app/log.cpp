#include "app/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace app::log {

namespace {

struct Sink {
    QMutex mutex;
    QString path;
    qint64 limit = kLimit;
    std::unique_ptr<QFile> file;
    QtMessageHandler previous = nullptr;
    bool started = false;
};

Sink& sink() {
    static Sink s;
    return s;
}

QString levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return QStringLiteral("调试");
    case QtInfoMsg: return QStringLiteral("信息");
    case QtWarningMsg: return QStringLiteral("警告");
    case QtCriticalMsg: return QStringLiteral("错误");
    case QtFatalMsg: return QStringLiteral("致命错误");
    }
    return {};
}

// Passwords a text may carry: in a URI's credentials ("postgresql://user:pw@host"),
// as a URI parameter or in a key=value connection string.
QString withoutPasswords(QString text) {
    static const QRegularExpression credentials(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://[^/@:\\s]*):[^@/\\s]*@"));
    static const QRegularExpression parameter(QStringLiteral("(\\bpassword\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'|[^&\\s]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    text.replace(credentials, QStringLiteral("\\1@"));
    text.replace(parameter, QStringLiteral("\\1***"));
    return text;
}

bool open(Sink& s) {
    s.file = std::make_unique<QFile>(s.path);
    if (QDir().mkpath(QFileInfo(s.path).absolutePath()) &&
        s.file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return true;
    s.file.reset();
    return false;
}

// Whether the open file is still the one under the log's name: another
// start of the program on the same account may have set it aside.
bool stillNamed(const Sink& s) {
    struct stat held {
    }, named{};
    return ::fstat(s.file->handle(), &held) == 0 && ::stat(QFile::encodeName(s.path).constData(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

// A file past its size becomes the old one; a new one begins.
void rotate(Sink& s) {
    if (!s.file || s.file->size() < s.limit)
        return;
    s.file.reset();
    const QString old = s.path + QStringLiteral(".1");
    QFile::remove(old);
    QFile::rename(s.path, old);
    open(s);
}

void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    const QByteArray bytes = line(type, text).toUtf8() + '\n';
    Sink& s = sink();
    {
        const QMutexLocker lock(&s.mutex);
        std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
        std::fflush(stderr);
        if (s.file && !stillNamed(s))
            open(s);
        if (s.file) {
            s.file->write(bytes);
            s.file->flush();
            rotate(s);
        }
    }
    // Qt ends the program itself after a fatal message.
}

} // namespace

QString defaultFile() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(QStringLiteral("velmora/velmora.log"));
}

QString file() {
    Sink& s = sink();
    const QMutexLocker lock(&s.mutex);
    return s.started ? s.path : defaultFile();
}

void start(const QString& file, qint64 limit) {
    Sink& s = sink();
    {
        const QMutexLocker lock(&s.mutex);
        s.path = file;
        s.limit = limit;
        open(s);
        rotate(s); // a file left past its size by the last run
        if (!s.started)
            s.previous = qInstallMessageHandler(handler);
        s.started = true;
    }
}

void stop() {
    Sink& s = sink();
    const QMutexLocker lock(&s.mutex);
    if (!s.started)
        return;
    qInstallMessageHandler(s.previous);
    s.file.reset();
    s.started = false;
}

QString line(QtMsgType type, const QString& text, const QDateTime& when) {
    QString one = withoutPasswords(text);
    one.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("%1 velmora[%2] %3：%4")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .arg(QCoreApplication::applicationPid())
        .arg(levelName(type), one);
}

} // namespace app::log
