// velmora-newdb: makes, upgrades, copies, backs up and restores Velmora databases; what each
// command does is in src/files/newdb.h.
#include "files/newdb.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // What could not be written (a full disk, a closed pipe) makes the run a
    // failure, whatever the command did.
    int unwritten = 0;
    const auto write = [&unwritten](std::FILE* to) {
        return [to, &unwritten](const QString& text) {
            const QByteArray bytes = text.toUtf8();
            if (std::fwrite(bytes.constData(), 1, bytes.size(), to) != std::size_t(bytes.size()) ||
                std::fflush(to) != 0) {
                if (!unwritten)
                    unwritten = errno;
            }
        };
    };
    const int code = files::newdb::run(QCoreApplication::arguments().mid(1), {write(stdout), write(stderr)});
    if (unwritten) {
        const QByteArray why = QStringLiteral("velmora-newdb: 不能写出结果：%1\n")
                                   .arg(QString::fromLocal8Bit(std::strerror(unwritten)))
                                   .toUtf8();
        std::fputs(why.constData(), stderr);
        return code == 0 ? 1 : code;
    }
    return code;
}
