// The PostgreSQL connection, whose work is split by job over the files
// beside it: postgres.cpp (results and failures), pgwait.cpp (the wait and
// the cancel), pgreconnect.cpp (connecting and connecting again), pgcache.cpp
// (the statements the server holds prepared), pgstatement.h (one statement's
// rows). Only the engine's own files include it.
#pragma once

#include "db/connection.h"
#include "db/failures.h"
#include "db/pglibpq.h"
#include "db/pgsql.h"

#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace db::pg {

// A statement the server holds prepared, with the description of its result.
struct Prepared {
    std::string name; // empty: run as plain text (transaction control, DDL)
    QByteArray text;
    int params = 0;
    bool returnsKey = false;
    Sort sort = Sort::Read;
    int session = 0; // the connection it was prepared on
    std::vector<QString> names;
    std::vector<Oid> types;
    std::vector<FieldType> fields;
};

class PgStatement;

class PgConnection : public Connection {
public:
    explicit PgConnection(const QString& uri) : uri_(uri) { connect(); }
    ~PgConnection() override;

    // It connects again by itself when it must.
    bool isOpen() const override { return true; }
    QString fileName() const override { return server_; }
    const Dialect& dialect() const override { return postgresDialect(); }
    std::unique_ptr<Statement> prepare(const QString& sql) override;
    qint64 lastInsertId() const override { return lastId_; }
    int changes() const override { return changes_; }

    void begin() override { run("BEGIN"); }
    void commit() override {
        if (lostInTx_)
            throw DbError(lostText_, QStringLiteral("COMMIT"), DbErrorKind::Lost);
        run("COMMIT");
    }
    void rollback() override {
        if (lostInTx_) {
            lostInTx_ = false; // the server rolled it back when the connection ended
            return;
        }
        if (!inTransaction())
            return;
        try {
            run("ROLLBACK");
        } catch (const DbError&) {
            if (h_)
                throw;
            lostInTx_ = false; // ended on the way: rolled back all the same
        }
    }
    bool inTransaction() const override {
        if (lostInTx_)
            return true;
        if (!h_)
            return false;
        const PGTransactionStatusType s = PQtransactionStatus(h_.get());
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }
    bool isReadOnly() const override { return readOnly_; }
    QString sameValue(const QString& column, bool text) const override {
        // citext compares without letter case: the texts as texts compare exactly.
        return text ? column + QStringLiteral("::text IS NOT DISTINCT FROM ?::text")
                    : column + QStringLiteral(" IS NOT DISTINCT FROM ?");
    }
    // Plain text groups by its bytes; citext would fold every value first.
    QString groupingKey(const QString& column) const override { return column + QStringLiteral("::text"); }
    // A bitmap scan reads what an index finds in the order of the table already.
    QString inStoredOrder(const QString&, const QString&, const QString& condition) const override { return condition; }
    void serialize(const QString& what) override {
        exec(QStringLiteral("select pg_advisory_xact_lock(hashtextextended(?, 0))"), {what});
    }
    std::function<std::unique_ptr<Connection>()> reopener() const override;
    std::function<void()> interrupter() override;

    // For the statements.
    PGconn* handle() const { return h_.get(); }
    int session() const { return session_; }
    // A statement is about to go to the server: the one still receiving its
    // rows takes the rest of them first, and a connection that ended is made
    // again (unless it ended inside a transaction).
    void open(const QString& sql, Sort sort);
    // Prepares a statement again on a connection made after it was prepared.
    void prepared(Prepared& p);
    // Waits for the next result of what was sent (null at the end).
    Result next();
    // Waits for every result of what was sent; throws the first error.
    Result finish(const QString& sql);
    void setActive(PgStatement* s) { active_ = s; }
    void forget(PgStatement* s) {
        if (active_ == s)
            active_ = nullptr;
    }
    void setChanges(int n) { changes_ = n; }
    void setLastId(qint64 id) { lastId_ = id; }
    // The failure as the user reads it; a connection that ended is let go.
    DbError error(const PGresult* r, const QString& sql);
    [[noreturn]] void fail(const PGresult* r, const QString& sql) { throw error(r, sql); }
    // A statement whose connection ended under it.
    DbError cutOff(const QString& sql) const {
        return DbError(failures::lost(server_) + QStringLiteral("，这次操作没有完成"), sql, DbErrorKind::Lost);
    }
    // True when the connection ended.
    bool ended() const { return !h_ || PQstatus(h_.get()) != CONNECTION_OK; }
    Result query(const char* sql);

private:
    // Why the statement on its way was cancelled, if it was.
    enum class Stopped { No, Limit, User };
    // The statement on its way to the server.
    struct Call {
        QString sql;
        bool inTransaction = false;
        Sort sort = Sort::Read;
        // Its changes may be final although its answer never came.
        bool mayCommit() const { return sort == Sort::Commit || (!inTransaction && sort == Sort::Write); }
    };

    // again: the connection before it ended, which a failure says first.
    void connect(bool again = false);
    void run(const char* sql) {
        open(QString::fromLatin1(sql), sortOf(QString::fromLatin1(sql)));
        query(sql);
    }
    void settle();
    bool alive();
    void await();
    void cancel();
    void drop();
    QString stoppedHead() const;
    // Preparing a statement changes nothing: a wait the user stopped while
    // it was prepared ends there, instead of running it.
    void stopIfAsked(const QString& sql) const {
        if (stopped_ == Stopped::User)
            throw DbError(stoppedHead() + QStringLiteral("，这次操作已取消"), sql, DbErrorKind::Cancelled);
    }
    DbError lost(const QString& head, bool surelyUndone, const QString& engine);
    std::shared_ptr<Prepared> describe(const QString& sql);

    QString uri_;
    Handle h_;
    QString server_;
    bool readOnly_ = false;
    int changes_ = 0;
    qint64 lastId_ = 0;
    PgStatement* active_ = nullptr;
    // Statements prepared on the server, by their text: a window that runs
    // the same statement again does not prepare it again.
    std::unordered_map<QString, std::shared_ptr<Prepared>> prepared_;
    int named_ = 0;
    int session_ = 0;       // counts the connections that ended
    bool lostInTx_ = false; // ended inside a transaction that is not rolled back yet
    QString lostText_;
    Call call_;
    Stopped stopped_ = Stopped::No;
    bool waiting_ = false;
};

} // namespace db::pg
