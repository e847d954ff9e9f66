#include "files/server.h"

#include "core/schema.h"
#include "db/connection.h"
#include "db/postgres.h"
#include "files/schema.h"
#include "units/stockcounts.h"

#include <QStringList>

namespace files::schema::server {

using core::schema::Column;
using core::schema::Kind;
using core::schema::Table;
using core::schema::tables;

namespace {

QString quoted(const char* name) { return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"'); }

const Column* keyOf(const Table& t) {
    for (const Column& c : t.columns)
        if (c.kind == Kind::Key)
            return &c;
    return nullptr;
}

} // namespace

std::vector<std::pair<QString, qint64>> copy(const QString& file, const QString& uri) {
    auto from = openDatabase(file);
    auto to = db::openPostgres(uri);
    // Rows go over in statements of many rows each: a round trip per row would
    // take minutes for a million units.
    constexpr int kRowsPerInsert = 200;
    std::vector<std::pair<QString, qint64>> counted;
    db::Transaction tx(*to);
    createTables(*to);
    to->exec(QStringLiteral("DELETE FROM area")); // the file's own regions come over instead
    for (const Table& t : tables()) {
        if (t.name == QLatin1String("kcsl")) {
            // Counted on the server, not copied: its lower() folds letters the
            // file's leaves alone (beyond ASCII), so two of the file's lines
            // may be one there.
            units::stockcounts::mend(*to);
            counted.emplace_back(QString::fromLatin1(t.name),
                                 to->scalar(QStringLiteral("SELECT count(*) FROM kcsl")).toInt());
            continue;
        }
        QStringList cols;
        for (const Column& c : t.columns)
            cols << quoted(c.name);
        const QString list = cols.join(QStringLiteral(", "));
        const QString marks = QStringLiteral("(") +
                              QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                              QStringLiteral(")");
        const Column* key = keyOf(t);
        auto read = from->prepare(
            QStringLiteral("SELECT %1 FROM %2%3")
                .arg(list, quoted(t.name), key ? QStringLiteral(" ORDER BY ") + quoted(key->name) : QString()));
        const auto insertOf = [&](int rows) {
            return to->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                   .arg(quoted(t.name), list, QStringList(rows, marks).join(QStringLiteral(", "))));
        };
        auto full = insertOf(kRowsPerInsert);
        db::Params batch;
        const auto flush = [&](bool whole) {
            auto st = whole ? std::move(full) : insertOf(static_cast<int>(batch.size() / cols.size()));
            st->bindAll(batch);
            st->step();
            if (whole) {
                st->reset();
                full = std::move(st);
            }
            batch.clear();
        };
        while (read->step()) {
            for (int c = 0; c < cols.size(); ++c)
                batch.push_back(read->value(c));
            if (batch.size() == static_cast<size_t>(kRowsPerInsert) * cols.size())
                flush(true);
        }
        if (!batch.empty())
            flush(false);
        if (key) {
            // The counter goes on after the highest key the file ever gave.
            const QString keyName = QString::fromLatin1(key->name);
            to->dialect().continueCounter(*to, QString::fromLatin1(t.name), keyName,
                                          from->dialect().counted(*from, QString::fromLatin1(t.name), keyName));
        }
        counted.emplace_back(QString::fromLatin1(t.name),
                             to->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(t.name))).toInt());
    }
    tx.commit();
    return counted;
}

} // namespace files::schema::server
