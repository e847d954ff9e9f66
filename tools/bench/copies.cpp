// Copies of the goods file: the daily copy the program makes at its first
// start of a day, the checked copy of velmora-newdb --backup and of the menu,
// and a plain copy of the file's bytes made safe on disk, the floor of any copy.
#include "files/copies.h"

#include "bench/bench.h"
#include "bench/support.h"

#include <QDate>
#include <QFile>

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

std::string rowsOf(const files::copies::Report& r) { return std::to_string(r.rows.front().second); }

} // namespace

BENCH_CASE("backup-1M") {
    const QString file = ctx.goodsSqliteFile();
    timer.start();
    const files::copies::Daily d = files::copies::daily(file, QDate::currentDate());
    timer.stop();
    if (d.made.isEmpty())
        throw std::runtime_error("no daily copy made");
    return "kb=" + bench::sizeKb(d.made);
}

BENCH_CASE("backup-checked-1M") {
    const QString file = ctx.goodsSqliteFile();
    const QString copy = file + QStringLiteral(".copy");
    timer.start();
    const auto r = files::copies::backup(file, copy);
    timer.stop();
    return "units=" + rowsOf(*r) + " kb=" + bench::sizeKb(copy);
}

BENCH_CASE("copy-bare-1M") {
    const QString file = ctx.goodsSqliteFile();
    const QString copy = file + QStringLiteral(".bytes");
    timer.start();
    if (!QFile::copy(file, copy))
        throw std::runtime_error("copy failed");
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    timer.stop();
    return "kb=" + bench::sizeKb(copy);
}
