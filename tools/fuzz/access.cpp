// velmora-fuzz-access: libFuzzer's harness for the reading of the old Access
// file. Each input is taken as a whole file and read as the reader process
// reads it (every table, every column, every row); a crash, a hang or a
// sanitizer's report is a damaged file the reader does not yet stand. How to
// build and run it: docs/development.md.
#include "files/access.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <unistd.h>

namespace {

QString scratch() {
    static const QString path = [] {
        const char* dir = std::getenv("TMPDIR");
        return QString::fromLocal8Bit(dir ? dir : "/tmp") + QStringLiteral("/velmora-fuzz-%1.mdb").arg(getpid());
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile f(scratch());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    f.close();
    try {
        const auto source = files::access::openHere(scratch());
        for (bool scan : {false, true}) {
            source->scanPages(scan);
            for (const files::access::Table& t : source->tables()) {
                std::vector<int> columns(t.columns.size());
                std::iota(columns.begin(), columns.end(), 0);
                source->read(
                    t, columns, [](const db::Value*) {}, [](const QString&) {});
            }
        }
    } catch (const db::Error&) {
        // A refusal in a sentence is the right answer to a damaged file.
    }
    return 0;
}
