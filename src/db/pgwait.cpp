// The wait for the server's answer, and the cancel of a statement that
// outlasts the limit or that the user stopped.
#include "db/pgwait.h"

#include "db/connection.h"
#include "db/pgconnection.h"
#include "db/postgres.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <poll.h>
#include <thread>

namespace db::pg {

Waiting::~Waiting() {
    if (ticked_)
        if (WaitWatcher* w = waitWatcher())
            w->done();
}

bool Waiting::poll(int socket, short events) {
    pollfd p{socket, events, 0};
    const int ready = socket < 0 ? 1 : ::poll(&p, 1, kSliceMs);
    if (const int w = waited(); w >= kSliceMs) {
        if (WaitWatcher* watcher = waitWatcher()) {
            ticked_ = true;
            stop_ = watcher->tick(w) || stop_;
        }
    }
    return ready > 0;
}

void PgConnection::await() {
    PGconn* h = h_.get();
    // An answer already read is handed over at once.
    int unsent = PQflush(h);
    if (unsent == 0 && !PQisBusy(h))
        return;
    const QScopedValueRollback<bool> busy(waiting_, true);
    Waiting wait;
    const int limit = busyWaitLimit();
    int leaveAt = -1;
    int cancelAgainAt = -1;
    constexpr int kCancelAgainMs = 100;
    for (;;) {
        if (unsent < 0 || PQsocket(h) < 0 || PQstatus(h) != CONNECTION_OK)
            return; // PQgetResult reports it
        if (wait.poll(PQsocket(h), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0))) && !PQconsumeInput(h))
            return;
        unsent = PQflush(h);
        if (unsent == 0 && !PQisBusy(h))
            return;
        const int waited = wait.waited();
        if (stopped_ == Stopped::No && (wait.stopAsked() || waited >= limit)) {
            stopped_ = wait.stopAsked() ? Stopped::User : Stopped::Limit;
            cancel();
            // A server that answers the cancel does so at once; one that
            // does not is given up after a little longer.
            leaveAt = waited + std::clamp(limit / 6, 200, 5000);
            cancelAgainAt = waited + kCancelAgainMs;
        } else if (leaveAt >= 0 && waited >= leaveAt) {
            throw lost(stoppedHead(), false, QStringLiteral("no answer, not even to the cancel request"));
        } else if (leaveAt >= 0 && waited >= cancelAgainAt) {
            // A cancel that came before the server began the statement is
            // lost on it: it is asked again.
            cancel();
            cancelAgainAt = waited + kCancelAgainMs;
        }
    }
}

void PgConnection::cancel() {
    // libpq's cancel connects to the server and waits for it: on a thread of
    // its own, so that a server that does not answer that either holds
    // nothing up.
    if (PGcancel* c = PQgetCancel(h_.get())) {
        std::thread([c] {
            char error[256];
            PQcancel(c, error, sizeof error);
            PQfreeCancel(c);
        }).detach();
    }
}

std::function<std::unique_ptr<Connection>()> PgConnection::reopener() const {
    const QString uri = uri_;
    return [uri] { return openPostgres(uri); };
}

std::function<void()> PgConnection::interrupter() {
    std::shared_ptr<PGcancel> c(h_ ? PQgetCancel(h_.get()) : nullptr, [](PGcancel* p) {
        if (p)
            PQfreeCancel(p);
    });
    if (!c)
        return {};
    return [c] {
        std::thread([c] {
            char error[256];
            PQcancel(c.get(), error, sizeof error);
        }).detach();
    };
}

QString PgConnection::stoppedHead() const {
    if (stopped_ == Stopped::User)
        return QStringLiteral("已停止等待数据库服务器 %1").arg(server_);
    return QStringLiteral("数据库服务器 %1 在 %2 秒内没有应答").arg(server_).arg(busyWaitLimit() / 1000.0);
}

} // namespace db::pg
