// velmora-newdb: makes, upgrades, copies, backs up and restores Velmora databases; what each
// command does is in src/files/newdb.h.
#include "files/newdb.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto write = [](std::FILE* to) {
        return [to](const QString& text) {
            std::fputs(text.toUtf8().constData(), to);
            std::fflush(to);
        };
    };
    return files::newdb::run(QCoreApplication::arguments().mid(1), {write(stdout), write(stderr)});
}
