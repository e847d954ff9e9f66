/*
 * Holds the engine-neutral parts of statements and connections: binding a parameter list, reading
 * a cell as a typed value, running a statement or a one-value query, the process-wide wait
 * settings, and a connection that refuses every use. exec and scalar go through the engine's own
 * prepare, step and changes, so they work the same on either engine. value asks the engine for the
 * cell's kind and turns the text of a date-typed column back into a date through
 * dates::fromStorage.
 */
#include "db/connection.h"

#include "db/dates.h"

namespace db {

// Params are 0-based but the statement's "?" marks are 1-based, so the value at index i goes to
// mark i + 1.
void Statement::bindAll(const Params& params) {
    for (int i = 0; i < static_cast<int>(params.size()); ++i)
        bind(i + 1, params[i]);
}

Value Statement::value(int col) const {
    switch (kind(col)) {
    case CellKind::Null: return {};
    case CellKind::Integer: return int64(col);
    case CellKind::Real: return real(col);
    case CellKind::Text: {
        const auto t = utf8(col);
        const QString s = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
        // Only columns declared as dates become dates; a text that fromStorage cannot read falls
        // through and comes back as plain text, so an odd stored value still shows.
        if (declaredType(col) == FieldType::DateTime) {
            if (auto d = dates::fromStorage(s))
                return *d;
        }
        return s;
    }
    }
    // Reached only for a kind outside the four enumerators, which then reads as null.
    return {};
}

int Connection::exec(const QString& sql, const Params& params) {
    auto st = prepare(sql);
    st->bindAll(params);
    // Steps until no row is left, so a statement that returns rows still runs to its end before
    // changes() is read.
    while (st->step()) {
    }
    return changes();
}

Value Connection::scalar(const QString& sql, const Params& params) {
    auto st = prepare(sql);
    st->bindAll(params);
    // No row gives null, just as a row whose first cell is null does, so callers such as hasTable
    // test isNull for both.
    if (!st->step())
        return {};
    return st->value(0);
}

namespace {
// Process-wide, shared by every thread; 30000 ms is the 30-second default.
int busyWaitMs = 30000;
WaitWatcher* watcher = nullptr;
} // namespace

void setBusyWaitLimit(int milliseconds) { busyWaitMs = milliseconds; }
int busyWaitLimit() { return busyWaitMs; }
void setWaitWatcher(WaitWatcher* w) { watcher = w; }
namespace {
// Per thread: hiding waits on a reading thread leaves the windows' thread reporting its own. The
// flag is only ever set to true, so it holds for the rest of the thread's life.
thread_local bool hidden = false;
} // namespace
void hideWaitsOnThisThread() { hidden = true; }
bool waitsHidden() { return hidden; }
// A hidden thread sees no watcher at all, while other threads still get the installed one.
WaitWatcher* waitWatcher() { return hidden ? nullptr : watcher; }

namespace {
// Preparing, begin, commit and serialize throw with the stored reason, while rollback does
// nothing, so cleanup after a failure adds no second error. It reports itself as read-only and
// outside any transaction, and its text-building calls still give usable SQL.
class ClosedConnection : public Connection {
public:
    explicit ClosedConnection(QString reason) : reason_(std::move(reason)) {}
    bool isOpen() const override { return false; }
    QString fileName() const override { return {}; }
    const Dialect& dialect() const override { return sqliteDialect(); }
    std::unique_ptr<Statement> prepare(const QString& sql) override { throw DbError(reason_, sql); }
    qint64 lastInsertId() const override { return 0; }
    int changes() const override { return 0; }
    void begin() override { throw DbError(reason_); }
    void commit() override { throw DbError(reason_); }
    void rollback() override {}
    bool inTransaction() const override { return false; }
    bool isReadOnly() const override { return true; }
    QString sameValue(const QString& column, bool) const override { return column + QStringLiteral(" IS ?"); }
    QString groupingKey(const QString& column) const override { return column; }
    QString inStoredOrder(const QString&, const QString&, const QString& condition) const override { return condition; }
    void serialize(const QString&) override { throw DbError(reason_); }

private:
    QString reason_;
};
} // namespace

std::unique_ptr<Connection> closedConnection(const QString& reason) {
    return std::make_unique<ClosedConnection>(reason);
}

} // namespace db
