/*
 * Builds and runs a PostgreSQL cluster in a temporary folder for one test. The constructor finds
 * the newest installed server programs, prepares the folder (and, under root, an account to own
 * it), runs initdb and starts the server. stop and start may then cycle it, and the destructor
 * stops it immediately if it is running. Every program goes through run, which runs the server's
 * programs as the test account under root and throws on any failure.
 */
#include "support/privateserver.h"

#include "db/postgres.h"
#include "files/schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

namespace {

// The newest installed server's programs, or empty.
QString serverPrograms() {
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Versions are sorted by numeric value, so 16 comes after 9 where a text sort would put it
    // first; a folder name that is no number counts as 0.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

const QString kAccount = QStringLiteral("velmora-test");

} // namespace

PrivateServer::PrivateServer() : bin_(serverPrograms()) {
    if (!available())
        return;
    // Under root the account is created only when id cannot find it, and the folder is then handed
    // to it so the server can write there.
    if (getuid() == 0) {
        QProcess id;
        id.start(QStringLiteral("id"), {kAccount});
        if (!id.waitForFinished() || id.exitCode() != 0)
            run(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                            QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), kAccount});
        run(QStringLiteral("chown"), {kAccount, dir_.path()});
    }
    // Mode 0755: only the owner may write, and everyone may enter the folder and reach the socket
    // the server creates in it.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    // With trust authentication the superuser named here connects with no password, and --no-sync
    // skips flushing the new files to disk.
    run(bin_ + QStringLiteral("/initdb"),
        {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-U"), QStringLiteral("velmora"),
         QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
         QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")});
    start();
}

PrivateServer::~PrivateServer() {
    if (!running_)
        return;
    // A failing pg_ctl is swallowed so the destructor never throws; immediate mode stops without
    // waiting for sessions.
    try {
        run(bin_ + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("stop")});
    } catch (const std::exception&) {
    }
}

QString PrivateServer::uri(const QString& database) const {
    return QStringLiteral("postgresql:///%1?host=%2&user=velmora").arg(database, dir_.path());
}

QString PrivateServer::makeDatabase(const QString& name) {
    db::openPostgres(uri())->exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    const QString made = uri(name);
    files::schema::createDatabase(made);
    return made;
}

void PrivateServer::stop() {
    run(bin_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
         QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("stop")});
    running_ = false;
}

void PrivateServer::start() {
    // There is no TCP listener and the socket sits in the temporary folder, so private servers
    // never clash. Durability settings are turned off for speed.
    run(bin_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
         dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("-o"),
         QStringLiteral("-c listen_addresses='' -c unix_socket_directories=%1 -c fsync=off "
                        "-c synchronous_commit=off -c full_page_writes=off")
             .arg(dir_.path()),
         QStringLiteral("start")});
    running_ = true;
}

void PrivateServer::run(const QString& program, const QStringList& arguments) const {
    QProcess p;
    // The server's programs refuse root: they run as the test account.
    const bool server = program.startsWith(bin_ + QLatin1Char('/'));
    if (server && getuid() == 0)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), kAccount, QStringLiteral("--"), program} + arguments);
    else
        p.start(program, arguments);
    // run waits up to two minutes. A timeout, crash or nonzero exit becomes a runtime_error
    // carrying the command line and the program's stderr, then its stdout.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                                  QStringLiteral(" failed: ") +
                                  QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput()))
                                     .toStdString());
}

} // namespace testing_support
