// Connecting, noticing that a connection ended, and connecting again: what a
// statement on its way when it ended may have left behind, as the user reads it.
#include "db/failures.h"
#include "db/pgconnection.h"
#include "db/pgstatement.h"
#include "db/pguri.h"
#include "db/pgwait.h"
#include "db/pgwords.h"
#include "db/postgres.h"

#include <QScopedValueRollback>

#include <cstring>
#include <poll.h>

namespace db::pg {

void PgConnection::settle() {
    if (active_)
        active_->buffer(); // clears active_
}

void PgConnection::connect(bool again) {
    QString engine;
    if (const QString fault = parseFault(uri_, &engine); !fault.isEmpty())
        throw DbError(fault, {}, DbErrorKind::Other, engine);
    const QByteArray u = uri_.toUtf8();
    // Defaults first, so that what the URI says wins: a server that stops
    // answering is noticed between statements (keepalives) and while data is
    // on its way to it (the user timeout).
    const char* keys[] = {"keepalives",       "keepalives_idle",           "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout",          "dbname",
                          "client_encoding",  "fallback_application_name", nullptr};
    const char* values[] = {"1", "30", "10", "3", "30000", u.constData(), "UTF8", "velmora", nullptr};
    Handle h(PQconnectStartParams(keys, values, 1));
    if (!h)
        throw DbError(QStringLiteral("无法连接数据库服务器 %1").arg(serverName(uri_)));
    const auto where = [&] { return describeServer(PQhost(h.get()), PQport(h.get()), PQdb(h.get())); };
    {
        // libpq's own connect would wait for a silent server as long as the
        // system lets it: this one waits in slices, as a statement does.
        const QScopedValueRollback<bool> busy(waiting_, true);
        Waiting wait;
        PostgresPollingStatusType polled = PGRES_POLLING_WRITING;
        while (PQstatus(h.get()) != CONNECTION_BAD && polled != PGRES_POLLING_OK && polled != PGRES_POLLING_FAILED) {
            const bool ready = wait.poll(PQsocket(h.get()), polled == PGRES_POLLING_READING ? POLLIN : POLLOUT);
            if (wait.stopAsked())
                throw DbError(QStringLiteral("已停止连接数据库服务器 %1").arg(where()), {}, DbErrorKind::Cancelled);
            if (ready)
                polled = PQconnectPoll(h.get());
            else if (wait.waited() >= busyWaitLimit())
                throw DbError(QStringLiteral("数据库服务器 %1 在 %2 秒内没有应答，请检查服务器是否已启动、网络是否通畅")
                                  .arg(where())
                                  .arg(busyWaitLimit() / 1000.0),
                              {}, DbErrorKind::Lost);
        }
    }
    const QString server = where();
    if (PQstatus(h.get()) != CONNECTION_OK) {
        const QString words = scrubbed(QString::fromUtf8(PQerrorMessage(h.get())), uri_);
        throw DbError(connectFailure(uri_, words, server, PQconnectionNeedsPassword(h.get()), again), {},
                      DbErrorKind::Other, words);
    }
    PQsetnonblocking(h.get(), 1);
    // The server's notices (an object that did not exist, ...) are no news for a desk.
    PQsetNoticeProcessor(
        h.get(), [](void*, const char*) {}, nullptr);
    h_ = std::move(h);
    server_ = server;
    call_ = Call{QStringLiteral("SET"), false, Sort::Read};
    stopped_ = Stopped::No;
    // A write waits for another desk's row lock as long as the file engine
    // waits for the file's lock; dates in the stored form.
    query(QStringLiteral("SET lock_timeout = '%1ms'; SET datestyle = 'ISO, YMD'; SET intervalstyle = 'iso_8601'")
              .arg(busyWaitLimit())
              .toLatin1()
              .constData());
    const Result ro = query("SHOW transaction_read_only");
    readOnly_ = PQntuples(ro.get()) == 1 && std::strcmp(PQgetvalue(ro.get(), 0, 0), "on") == 0;
}

void PgConnection::open(const QString& sql, Sort sort) {
    if (waiting_) // something ran while the program showed that it waits
        throw DbError(QStringLiteral("正在等待数据库服务器，请稍后再试"), sql, DbErrorKind::Busy);
    settle();
    const Call call{sql, inTransaction(), sort};
    if (lostInTx_)
        throw DbError(lostText_, sql, DbErrorKind::Lost);
    if (!h_) {
        connect();
    } else if (!alive()) {
        // It ended since the last statement: the server restarted, or the
        // network or a keepalive dropped it.
        call_ = call;
        const QString engine = QString::fromUtf8(PQerrorMessage(h_.get())).trimmed();
        if (call.inTransaction)
            throw lost(failures::lost(server_), true, engine);
        drop();
        connect(true);
    }
    call_ = call;
    stopped_ = Stopped::No;
}

bool PgConnection::alive() {
    // Reads what the server sent since the last statement: nothing as a rule,
    // or its last words before it closed the connection.
    PGconn* h = h_.get();
    for (int i = 0; i < 8 && PQstatus(h) == CONNECTION_OK; ++i) {
        pollfd p{PQsocket(h), POLLIN, 0};
        if (p.fd < 0)
            return false;
        if (::poll(&p, 1, 0) <= 0)
            break;
        if (!PQconsumeInput(h))
            return false;
        PQisBusy(h); // parses it; a notice goes to the notice processor
    }
    return PQstatus(h) == CONNECTION_OK;
}

void PgConnection::drop() {
    if (active_)
        forget(active_);
    h_.reset();
    ++session_;
}

DbError PgConnection::lost(const QString& head, bool surelyUndone, const QString& engine) {
    QString text = head;
    if (!surelyUndone && call_.mayCommit())
        text += QStringLiteral("，无法确定这次修改是否已经保存，请重新查看数据");
    else if (call_.inTransaction || call_.sort != Sort::Read)
        text += QStringLiteral("，这次操作没有完成，其中的修改已由服务器撤销");
    else
        text += QStringLiteral("，这次操作没有完成");
    text += QStringLiteral("；下次操作时会自动重新连接");
    drop();
    // Until the transaction is rolled back, its further statements fail too:
    // on a new connection they would be written without the ones before.
    lostInTx_ = call_.inTransaction && call_.sort != Sort::Commit;
    lostText_ = text;
    return DbError(text, call_.sql, DbErrorKind::Lost, engine);
}

} // namespace db::pg
