/*
 * Turns a list's rows into SQL on one table, with every table and column name in double quotes.
 * setTable must come first: it names the table and key and drops the prepared insert and the
 * schema lookups made for an earlier table. Every write first passes refuseUnfit, which throws
 * before anything reaches the database when a text is too wide for its column. update, remove and
 * hold find the row through whereRead, by its key and every value as read, and throw StaleRow
 * unless exactly one row is affected; reread fetches a row again by its key alone.
 */
#include "data/tablewriter.h"

#include "core/schema.h"

#include <QStringList>

#include <algorithm>

namespace data {

namespace {

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

} // namespace

StaleRow::StaleRow() : db::Error(QStringLiteral("此记录已被其他操作员修改或删除，请重新打开窗口查看！")) {}

TableWriter::TableWriter(db::Connection& conn) : conn_(conn) {}

TableWriter::~TableWriter() = default;

void TableWriter::setTable(const QString& table, const QString& key, bool autoKey) {
    table_ = table;
    key_ = key;
    insert_.reset();
    columnsKnown_.clear();
    // A list with no key can never have one assigned, so its inserts set every non-null cell, the
    // key included.
    autoKey_ = autoKey && !key.isEmpty();
}

QString TableWriter::refusal(const QString& column, const db::Value& value) const {
    const QString* text = value.ifText();
    // Only text is measured against the schema; a number, a date or a null always yields an empty
    // text.
    return text ? core::schema::refusal(table_, column, *text) : QString();
}

void TableWriter::refuseUnfit(const std::vector<QString>& columns, const std::vector<db::Value>& values,
                              const std::vector<bool>* changed) const {
    // The schema's columns looked up once for the list's columns, not per value.
    if (columns != columnsKnown_) {
        // The lookups are redone only when the column list differs from the one seen last;
        // schemaColumns_ stays parallel to it, null where the column is unknown or not text.
        columnsKnown_ = columns;
        schemaColumns_.clear();
        for (const QString& c : columns) {
            const core::schema::Column* sc = core::schema::column(table_, c);
            schemaColumns_.push_back(sc && sc->kind == core::schema::Kind::Text ? sc : nullptr);
        }
    }
    for (size_t c = 0; c < columns.size(); ++c) {
        // changed is null for inserts, so every cell is checked there.
        if (changed && !(*changed)[c])
            continue; // what the file holds already is not refused again
        const QString* text = values[c].ifText();
        if (!schemaColumns_[c] || !text)
            continue;
        // No more UTF-16 units than the width and no NUL: surely fits.
        if (text->size() <= schemaColumns_[c]->width && !text->contains(QChar(0)))
            continue;
        // Only texts that fail the quick test above reach the schema, whose empty answer lets them
        // through.
        const QString why = core::schema::refusal(table_, columns[c], *text);
        // Thrown before any statement runs, so a refused row leaves the table untouched.
        if (!why.isEmpty())
            throw db::DbError(why, {}, db::DbErrorKind::Width);
    }
}

// Example: with autoKey and key "HWID", a cell "hwid" holding 5 is left out, as is any null cell.
bool TableWriter::inserts(const QString& column, const db::Value& value) const {
    // Null cells are left to the column's default, the key to the database when it assigns it.
    return !value.isNull() && !(autoKey_ && column.compare(key_, Qt::CaseInsensitive) == 0);
}

db::Value TableWriter::insert(const std::vector<QString>& columns, const std::vector<db::Value>& values) {
    refuseUnfit(columns, values, nullptr);
    std::vector<bool> set(columns.size());
    db::Params params;
    for (size_t c = 0; c < columns.size(); ++c) {
        set[c] = inserts(columns[c], values[c]);
        if (set[c])
            params.push_back(values[c]);
    }
    // The prepared insert fits only rows that set the same columns: a row whose third cell turns
    // null needs a statement with one column fewer, which then replaces the kept one.
    if (!insert_ || set != insertSet_ || columns != insertColumns_) {
        QStringList cols, marks;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (!set[c])
                continue;
            cols << quoted(columns[c]);
            marks << QStringLiteral("?");
        }
        const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table_))
                                           : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(quoted(table_), cols.join(QStringLiteral(", ")),
                                                      marks.join(QStringLiteral(", ")));
        insert_.reset();
        insert_ = conn_.prepare(sql);
        insertSet_ = std::move(set);
        insertColumns_ = columns;
    }
    insert_->reset();
    insert_->bindAll(params);
    insert_->step();
    insert_->reset(); // holds nothing of the file between rows
    // The key comes from the connection's last insert; without autoKey the caller gets a null
    // value.
    return autoKey_ ? db::Value(conn_.lastInsertId()) : db::Value();
}

void TableWriter::insertCopies(const std::vector<QString>& columns, const std::vector<db::Value>& values, int count,
                               const std::function<void(int rows, const std::vector<db::Value>& keys)>& stored) {
    refuseUnfit(columns, values, nullptr);
    QStringList cols;
    db::Params one;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (!inserts(columns[c], values[c]))
            continue;
        cols << quoted(columns[c]);
        one.push_back(values[c]);
    }
    // With no value to bind, no multi-row VALUES list can be written, so each copy goes through
    // insert(), and stored hears of one row and whatever insert() returned as its key.
    if (cols.isEmpty()) { // nothing but defaults: one row at a time
        for (int i = 0; i < count; ++i)
            stored(1, {insert(columns, values)});
        return;
    }
    // Within the oldest limit of bound values a statement may have.
    const int perStatement = std::max(1, 999 / static_cast<int>(one.size()));
    const QString row =
        QLatin1Char('(') + QStringList(one.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    // Builds "INSERT INTO t (a, b) VALUES (?, ?), (?, ?)" for two rows; RETURNING makes each
    // stored row yield its assigned key.
    const auto statement = [&](int rows) {
        QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(quoted(table_), cols.join(QStringLiteral(", "))) +
            QStringList(rows, row).join(QStringLiteral(", "));
        if (autoKey_)
            sql += QStringLiteral(" RETURNING ") + quoted(key_);
        return conn_.prepare(sql);
    };
    const auto repeated = [&](int rows) {
        db::Params params;
        params.reserve(one.size() * rows);
        for (int i = 0; i < rows; ++i)
            params.insert(params.end(), one.begin(), one.end());
        return params;
    };
    const db::Params fullParams = repeated(std::min(perStatement, count));
    std::unique_ptr<db::Statement> full;
    for (int done = 0; done < count;) {
        const int rows = std::min(perStatement, count - done);
        std::unique_ptr<db::Statement> last;
        db::Statement* st = nullptr;
        // Full-size chunks share one statement prepared on first use; a shorter chunk, which can
        // only be the last, gets its own, released when the pass ends.
        if (rows == perStatement) {
            if (!full)
                full = statement(rows);
            st = full.get();
            st->bindAll(fullParams);
        } else {
            last = statement(rows);
            st = last.get();
            st->bindAll(repeated(rows));
        }
        std::vector<db::Value> keys;
        // Without RETURNING no row comes back and keys stays empty.
        while (st->step())
            keys.push_back(st->value(0));
        st->reset();
        // Sorted because the order of the returned rows is not relied on, while stored is promised
        // ascending keys.
        std::sort(keys.begin(), keys.end(),
                  [](const db::Value& a, const db::Value& b) { return a.toInt() < b.toInt(); });
        done += rows;
        stored(rows, keys);
    }
}

QString TableWriter::whereRead(const std::vector<QString>& columns, const std::vector<db::Value>& read,
                               db::Params& params) const {
    // The key first, so the engine finds the row by its index; then every
    // value as read. Texts compare byte for byte, not in the column's
    // letter-case-blind order: "abc" read is not "ABC" stored.
    QStringList parts;
    // params is filled in the order of parts: the key's value goes to the front, as its condition
    // does.
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].compare(key_, Qt::CaseInsensitive) == 0) {
            parts.prepend(quoted(columns[c]) + QStringLiteral(" = ?"));
            params.insert(params.begin(), read[c]);
        }
    }
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].compare(key_, Qt::CaseInsensitive) == 0)
            continue;
        parts << conn_.sameValue(quoted(columns[c]), read[c].ifText() != nullptr);
        params.push_back(read[c]);
    }
    return parts.join(QStringLiteral(" AND "));
}

void TableWriter::update(const std::vector<QString>& columns, const std::vector<db::Value>& read,
                         const std::vector<db::Value>& values, const std::vector<bool>& changed) {
    refuseUnfit(columns, values, &changed);
    QStringList sets;
    db::Params params;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (!changed[c])
            continue;
        sets << quoted(columns[c]) + QStringLiteral(" = ?");
        params.push_back(values[c]);
    }
    if (sets.isEmpty())
        return; // stored unchanged
    db::Params where;
    const QString condition = whereRead(columns, read, where);
    // SET placeholders come before WHERE ones: two changed cells of five, the key among them, bind
    // the 2 new values, then the key and the other 4 values as read.
    params.insert(params.end(), where.begin(), where.end());
    const int n = conn_.exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoted(table_), sets.join(QStringLiteral(", ")), condition),
        params);
    // Zero rows means no row matches as read: it was changed or deleted at another desk.
    if (n != 1)
        throw StaleRow();
}

void TableWriter::remove(const std::vector<QString>& columns, const std::vector<db::Value>& read) {
    db::Params params;
    const QString condition = whereRead(columns, read, params);
    // As in update, anything but one deleted row throws StaleRow.
    if (conn_.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(table_), condition), params) != 1)
        throw StaleRow();
}

void TableWriter::hold(const std::vector<QString>& columns, const std::vector<db::Value>& read) {
    db::Params params;
    const QString condition = whereRead(columns, read, params);
    const QString key = quoted(key_);
    // Setting the key to itself changes no value, yet the matched row is still counted, so one
    // means it is there as read.
    if (conn_.exec(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %3").arg(quoted(table_), key, condition), params) != 1)
        throw StaleRow();
}

std::optional<std::vector<db::Value>> TableWriter::reread(const std::vector<QString>& columns, const db::Value& key) {
    QStringList cols;
    for (const QString& c : columns)
        cols << quoted(c);
    // Prepared anew on each call and compared by key only, so a row changed elsewhere is read as
    // it stands now.
    auto st = conn_.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(cols.join(QStringLiteral(", ")), quoted(table_), quoted(key_)));
    st->bindAll({key});
    if (!st->step())
        return std::nullopt;
    std::vector<db::Value> row;
    row.reserve(columns.size());
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        // Each cell keeps the kind the file stores it in; text arrives as UTF-8 bytes and is
        // decoded.
        switch (st->kind(c)) {
        case db::CellKind::Null: row.emplace_back(); break;
        case db::CellKind::Integer: row.emplace_back(st->int64(c)); break;
        case db::CellKind::Real: row.emplace_back(st->real(c)); break;
        case db::CellKind::Text: {
            const auto t = st->utf8(c);
            row.emplace_back(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
            break;
        }
        }
    }
    return row;
}

} // namespace data
