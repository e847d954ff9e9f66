// Bringing the old system's Access file over (--access-file, 200,000 units by
// default) against libmdb reading every row of it and nothing else.
#include "files/access.h"

#include "bench/bench.h"
#include "core/schema.h"
#include "files/accessimport.h"
#include "files/schema.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Processor time of this process and of its reaped children (the reader), in ms:
// on a busy machine it says more than the clock.
struct Cpu {
    double self = 0;
    double children = 0;
    static double ms(const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
    }
    static Cpu now() {
        rusage self{}, children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        return {ms(self), ms(children)};
    }
    std::string since(const Cpu& before) const {
        return " cpu_ms=" + std::to_string(static_cast<int>(self - before.self)) +
               " reader_cpu_ms=" + std::to_string(static_cast<int>(children - before.children));
    }
};

} // namespace

BENCH_CASE("import-access-bare") {
    const Cpu before = Cpu::now();
    timer.start();
    const qint64 rows = files::access::readEveryRow(ctx.accessFile);
    timer.stop();
    return "rows=" + std::to_string(rows) + Cpu::now().since(before);
}

BENCH_CASE("import-access-200k") {
    const QString target = ctx.dir + QStringLiteral("/imported-%1.mdb").arg(getpid());
    const Cpu before = Cpu::now();
    timer.start();
    const files::access::Summary s = files::access::importAccess(ctx.accessFile, target);
    timer.stop();
    return "rows=" + std::to_string(s.rows()) + " size_kb=" + std::to_string(QFileInfo(target).size() / 1024) +
           Cpu::now().since(before);
}

// The same rows, read beforehand, written into a new file by one prepared
// single-row insert per table and then indexed, through the same schema code:
// what the new database itself needs for them.
BENCH_CASE("import-access-write-bare") {
    const std::unique_ptr<files::access::Source> old = files::access::open(ctx.accessFile);
    struct Rows {
        QString table;
        QStringList columns;
        std::vector<db::Params> rows;
    };
    std::vector<Rows> all;
    qint64 count = 0;
    for (const core::schema::Table& t : core::schema::tables()) {
        if (!t.inOldFile)
            continue; // the new database starts it empty
        const files::access::Table* from = nullptr;
        for (const files::access::Table& s : old->tables())
            if (s.name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
                from = &s;
        Rows r{QString::fromLatin1(t.name), {}, {}};
        std::vector<int> read;
        bool numbered = false; // a key of this system's own, counted in the file's order
        for (const core::schema::Column& c : t.columns) {
            if (!c.inOldFile && c.kind != core::schema::Kind::Key)
                continue; // a later column of this system's own: its default
            const int at = from->column(QString::fromLatin1(c.name));
            if (at < 0) {
                numbered = true;
                r.columns.prepend(QString::fromLatin1(c.name));
                continue;
            }
            r.columns << QString::fromLatin1(c.name);
            read.push_back(at);
        }
        old->read(
            *from, read,
            [&](const db::Value* v) {
                db::Params p;
                if (numbered)
                    p.emplace_back(static_cast<qint64>(r.rows.size() + 1));
                p.insert(p.end(), v, v + read.size());
                r.rows.push_back(std::move(p));
            },
            [](const QString&) {});
        count += static_cast<qint64>(r.rows.size());
        all.push_back(std::move(r));
    }
    const QString target = ctx.dir + QStringLiteral("/written-%1.mdb").arg(getpid());
    const Cpu before = Cpu::now();
    timer.start();
    files::schema::createDatabase(target, [&](db::Connection& c) {
        c.exec(QStringLiteral("DELETE FROM area"));
        for (const Rows& r : all) {
            auto ins =
                c.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                              .arg(r.table, r.columns.join(QStringLiteral(", ")),
                                   QStringList(r.columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
            for (const db::Params& p : r.rows) {
                ins->reset();
                ins->bindAll(p);
                ins->step();
            }
        }
    });
    timer.stop();
    return "rows=" + std::to_string(count) + Cpu::now().since(before);
}
