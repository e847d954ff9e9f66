// The PostgreSQL engine behind db::Connection: with the pg*.cpp files beside
// it, the only code that includes libpq-fe.h.
//
// The connection is non-blocking: every wait for the server is a wait for its
// socket in short slices, so that the program can show that it waits, the
// user can stop the wait, and no wait outlasts the limit.
#include "db/postgres.h"

#include "db/failures.h"
#include "db/pgconnection.h"
#include "db/pgstatement.h"
#include "db/pgstates.h"

namespace db {

namespace pg {

PgConnection::~PgConnection() {
    if (active_)
        active_->buffer();
}

Result PgConnection::query(const char* sql) {
    if (!PQsendQuery(h_.get(), sql))
        fail(nullptr, QString::fromUtf8(sql));
    return finish(QString::fromUtf8(sql));
}

Result PgConnection::next() {
    if (!h_)
        return {};
    await();
    return h_ ? Result(PQgetResult(h_.get())) : Result();
}

Result PgConnection::finish(const QString& sql) {
    Result kept;
    bool failed = false;
    while (Result r = next()) {
        const ExecStatusType s = PQresultStatus(r.get());
        const bool bad = s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK;
        if (!failed)
            kept = std::move(r);
        failed = failed || bad;
    }
    if (failed || ended())
        fail(failed ? kept.get() : nullptr, sql);
    return kept;
}

// The engine's failure as the user reads it, with the same sentences the file
// engine gives; the server's own words go to the log only.
DbError PgConnection::error(const PGresult* r, const QString& sql) {
    const auto field = [&](int code) {
        const char* v = r ? PQresultErrorField(r, code) : nullptr;
        return v ? QString::fromUtf8(v) : QString();
    };
    const char* words = r && *PQresultErrorMessage(r) ? PQresultErrorMessage(r) : h_ ? PQerrorMessage(h_.get()) : "";
    const QString engine = QString::fromUtf8(words).trimmed();
    const auto make = [&](const QString& text, DbErrorKind kind) { return DbError(text, sql, kind, engine); };
    const QString state = field(PG_DIAG_SQLSTATE);
    // Ended: the server's last words say why, and that what was on its way is undone.
    if (ended() || state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))) {
        if (stopped_ != Stopped::No)
            return lost(stoppedHead(), !state.isEmpty(), engine);
        return lost(failures::lost(server_), !state.isEmpty(), engine);
    }
    if (state == QLatin1String("57014") && stopped_ != Stopped::No)
        return make(stoppedHead() + (call_.inTransaction || call_.sort != Sort::Read
                                         ? QStringLiteral("，这次操作已取消，其中的修改已由服务器撤销")
                                         : QStringLiteral("，这次操作已取消")),
                    DbErrorKind::Cancelled);
    const Refusal refused = refusal(state, field(PG_DIAG_CONSTRAINT_NAME), field(PG_DIAG_TABLE_NAME),
                                    field(PG_DIAG_COLUMN_NAME), field(PG_DIAG_MESSAGE_DETAIL));
    return make(refused.text, refused.kind);
}

} // namespace pg

std::unique_ptr<Connection> openPostgres(const QString& uri) { return std::make_unique<pg::PgConnection>(uri); }

} // namespace db
