#include "units/rows.h"

#include "data/dataset.h"
#include "units/stockcounts.h"

#include <QStringList>

#include <algorithm>

namespace units {

using core::codes::UnitEvent;

namespace {

const QString kTable = QStringLiteral("hwgl");
const QString kKey = QStringLiteral("hwid");

bool isKey(const QString& column) { return column.compare(kKey, Qt::CaseInsensitive) == 0; }

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

namespace counts = units::stockcounts;

// Sets the part of a unit's place that the column holds; which part (1, 2,
// 4), or 0 for a column that places nothing.
int setPlace(counts::Place& p, const QString& column, const db::Value& v) {
    if (column.compare(QLatin1String("hwmc"), Qt::CaseInsensitive) == 0)
        return p.hwmc = v, 1;
    if (column.compare(QLatin1String("jhid"), Qt::CaseInsensitive) == 0)
        return p.jhid = v, 2;
    if (column.compare(QLatin1String("if_in"), Qt::CaseInsensitive) == 0)
        return p.ifIn = v, 4;
    return 0;
}

bool movesInCounts(const Cells& to) {
    counts::Place unused;
    return std::any_of(to.columns.begin(), to.columns.end(),
                       [&](const QString& c) { return setPlace(unused, c, {}) != 0; });
}

// The unit's place as `read` holds it, when it holds all of it (a write by
// the values read then met exactly these).
std::optional<counts::Place> placeIn(const Cells& read) {
    counts::Place p;
    int found = 0;
    for (size_t c = 0; c < read.columns.size() && c < read.values.size(); ++c)
        found |= setPlace(p, read.columns[c], read.values[c]);
    if (found != 7)
        return std::nullopt;
    return p;
}

} // namespace

qint64 hwidOf(const Cells& cells) {
    for (size_t c = 0; c < cells.columns.size() && c < cells.values.size(); ++c)
        if (isKey(cells.columns[c]) && !cells.values[c].isNull())
            return cells.values[c].toInt();
    throw db::DbError(QStringLiteral("列表中没有货物序号，不能修改货物"));
}

UnitRows::UnitRows(db::Connection& conn) : conn_(conn), writer_(conn), history_(conn) {
    writer_.setTable(kTable, kKey, true);
}

UnitRows::~UnitRows() = default;

void UnitRows::changed(UnitEvent event, const std::vector<qint64>& hwids, const QString& content,
                       const Cells* deleted) {
    // The units' history, read back from the units as the file now holds
    // them; a deleted unit's from the cells it had.
    if (deleted)
        history_.recordDeleted(deleted->columns, deleted->values);
    else if (hwids.size() == 1)
        history_.record(event, hwids.front(), content);
    else
        history_.record(event, hwids, content);
}

UnitRows::Atomic::Atomic(db::Connection& conn) {
    // Within the caller's transaction the caller's rollback undoes the write
    // and its record together; a savepoint of its own would cost every issue
    // two more statements (round trips, on a server).
    if (!conn.inTransaction())
        tx_.emplace(conn);
}

void UnitRows::Atomic::commit() {
    if (tx_)
        tx_->commit();
}

qint64 UnitRows::insert(const Cells& unit, UnitEvent event, const std::optional<QString>& content) {
    Atomic tx(conn_);
    const qint64 hwid = writer_.insert(unit.columns, unit.values).toInt();
    changed(event, {hwid}, content.value_or(data::UnitHistory::values(unit.columns, unit.values)));
    // As stored, column defaults included.
    counts::move(conn_, std::nullopt, storedPlace(hwid));
    tx.commit();
    return hwid;
}

void UnitRows::insertCopies(const Cells& unit, int count,
                            const std::function<void(int rows, const std::vector<db::Value>& keys)>& stored,
                            UnitEvent event, const std::optional<QString>& content) {
    // The units and their history: all or nothing, also outside a transaction.
    Atomic tx(conn_);
    const QString text = content.value_or(data::UnitHistory::values(unit.columns, unit.values));
    std::vector<qint64> units;
    counts::Changes kept;
    std::optional<counts::Place> place;
    writer_.insertCopies(unit.columns, unit.values, count, [&](int rows, const std::vector<db::Value>& keys) {
        // Their records many to a statement as well, as the units were written.
        if (keys.size() != static_cast<size_t>(rows))
            throw db::DbError(QStringLiteral("数据库没有返回新货物的序号，无法记录履历"));
        units.clear();
        for (const db::Value& k : keys)
            units.push_back(k.toInt());
        changed(event, units, text);
        if (!units.empty()) {
            // The copies are alike: the first one's place is every one's.
            if (!place)
                place = storedPlace(units.front());
            for (size_t i = 0; i < units.size(); ++i)
                kept.move(std::nullopt, *place);
        }
        stored(rows, keys);
    });
    kept.keep(conn_);
    tx.commit();
}

counts::Place UnitRows::storedPlace(qint64 hwid) {
    db::Statement& st = statement(QStringLiteral("select hwmc, jhid, if_in from hwgl where hwid = ?"));
    st.bindAll({hwid});
    if (!st.step())
        throw data::StaleRow();
    counts::Place p{st.value(0), st.value(1), st.value(2)};
    st.reset();
    return p;
}

db::Statement& UnitRows::statement(const QString& sql) {
    std::unique_ptr<db::Statement>& st = prepared_[sql];
    if (!st)
        st = conn_.prepare(sql);
    st->reset();
    return *st;
}

void UnitRows::update(const Cells& read, const Cells& to, UnitEvent event, const std::optional<QString>& content) {
    const qint64 hwid = hwidOf(read);
    if (to.columns.empty())
        return; // stored unchanged, nothing to record
    QStringList sets;
    db::Params params;
    for (size_t c = 0; c < to.columns.size(); ++c) {
        // Nothing is cut: a value too long for its column is refused by name.
        if (const QString why = writer_.refusal(to.columns[c], to.values[c]); !why.isEmpty())
            throw db::DbError(why, {}, db::DbErrorKind::Width);
        sets << quoted(to.columns[c]) + QStringLiteral(" = ?");
        params.push_back(to.values[c]);
    }
    // The key first, so the engine finds the row by its index; then every
    // value as read. Texts compare byte for byte, not in the column's
    // letter-case-blind order: "abc" read is not "ABC" stored.
    QStringList where = {quoted(kKey) + QStringLiteral(" = ?")};
    params.push_back(hwid);
    for (size_t c = 0; c < read.columns.size(); ++c) {
        if (isKey(read.columns[c]))
            continue;
        where << conn_.sameValue(quoted(read.columns[c]), read.values[c].ifText() != nullptr);
        params.push_back(read.values[c]);
    }
    Atomic tx(conn_);
    // Where the unit stood in the stock counts: as read when the write
    // compares all of it, else as stored now.
    std::optional<counts::Place> from;
    if (movesInCounts(to)) {
        from = placeIn(read);
        if (!from)
            from = storedPlace(hwid);
    }
    db::Statement& st =
        statement(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(quoted(kTable), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))));
    st.bindAll(params);
    st.step();
    st.reset();
    if (conn_.changes() != 1)
        throw data::StaleRow();
    if (!content) {
        // Each cell set, from what was read (when it was) to what it is now.
        std::vector<db::Value> before(to.columns.size());
        for (size_t c = 0; c < to.columns.size(); ++c)
            for (size_t r = 0; r < read.columns.size(); ++r)
                if (read.columns[r].compare(to.columns[c], Qt::CaseInsensitive) == 0)
                    before[c] = read.values[r];
        changed(event, {hwid},
                data::UnitHistory::changes(to.columns, before, to.values, std::vector<bool>(to.columns.size(), true)));
    } else {
        changed(event, {hwid}, *content);
    }
    if (from) {
        // Where it stands now: the cells set over where it stood.
        counts::Place now = *from;
        for (size_t c = 0; c < to.columns.size(); ++c)
            setPlace(now, to.columns[c], to.values[c]);
        counts::move(conn_, from, now);
    }
    tx.commit();
}

std::vector<qint64> UnitRows::updateMany(const std::vector<qint64>& hwids, const Cells& read, const Cells& to,
                                         UnitEvent event, const QString& content) {
    std::vector<qint64> done;
    if (hwids.empty())
        return done;
    // Within the oldest limit of bound values a statement may have.
    const size_t fixed = to.columns.size() + read.columns.size();
    const size_t perStatement = std::max<size_t>(1, 999 - fixed);
    QStringList sets, conditions;
    db::Params head;
    for (size_t c = 0; c < to.columns.size(); ++c) {
        sets << to.columns[c] + QStringLiteral(" = ?");
        head.push_back(to.values[c]);
    }
    for (size_t c = 0; c < read.columns.size(); ++c) {
        conditions << conn_.sameValue(read.columns[c], read.values[c].ifText() != nullptr);
        head.push_back(read.values[c]);
    }
    const QString start = QStringLiteral("update hwgl set %1 where %2 and hwid in (")
                              .arg(sets.join(QStringLiteral(", ")), conditions.join(QStringLiteral(" and ")));
    for (size_t from = 0; from < hwids.size(); from += perStatement) {
        const size_t rows = std::min(perStatement, hwids.size() - from);
        const QString sql = start +
                            QStringList(static_cast<qsizetype>(rows), QStringLiteral("?")).join(QLatin1Char(',')) +
                            QStringLiteral(") returning hwid");
        db::Params chunk;
        for (size_t i = 0; i < rows; ++i)
            chunk.push_back(hwids[from + i]);
        // The units held and counted before the write and again after it.
        std::optional<counts::SetWrite> counted;
        if (movesInCounts(to))
            counted.emplace(conn_,
                            QStringLiteral("hwid in (") +
                                QStringList(static_cast<qsizetype>(rows), QStringLiteral("?")).join(QLatin1Char(',')) +
                                QLatin1Char(')'),
                            chunk);
        db::Statement& st = statement(sql);
        db::Params params = head;
        params.insert(params.end(), chunk.begin(), chunk.end());
        st.bindAll(params);
        while (st.step())
            done.push_back(st.value(0).toInt());
        st.reset();
        if (counted)
            counted->done();
    }
    std::sort(done.begin(), done.end());
    if (!done.empty())
        changed(event, done, content);
    return done;
}

void UnitRows::remove(const Cells& read) {
    const qint64 hwid = hwidOf(read);
    Atomic tx(conn_);
    std::optional<counts::Place> from = placeIn(read);
    if (!from)
        from = storedPlace(hwid);
    writer_.remove(read.columns, read.values);
    counts::move(conn_, from, std::nullopt);
    // The values it had: exactly those read, as the delete found them all.
    changed(UnitEvent::Deletion, {hwid}, {}, &read);
    tx.commit();
}

db::Value ListWriter::insert(const std::vector<QString>& columns, const std::vector<db::Value>& values) {
    return rows_.insert({columns, values});
}

void ListWriter::insertCopies(const std::vector<QString>& columns, const std::vector<db::Value>& values, int count,
                              const std::function<void(int rows, const std::vector<db::Value>& keys)>& stored) {
    rows_.insertCopies({columns, values}, count, stored);
}

void ListWriter::update(const std::vector<QString>& columns, const std::vector<db::Value>& read,
                        const std::vector<db::Value>& values, const std::vector<bool>& changed) {
    Cells to;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (!changed[c])
            continue;
        to.columns.push_back(columns[c]);
        to.values.push_back(values[c]);
    }
    rows_.update({columns, read}, to, UnitEvent::Correction);
}

void ListWriter::remove(const std::vector<QString>& columns, const std::vector<db::Value>& read) {
    rows_.remove({columns, read});
}

void writeAsUnits(data::DataSet& list) {
    if (!list.hasRowWriter())
        list.setRowWriter(std::make_unique<ListWriter>(list.connection()));
}

} // namespace units
