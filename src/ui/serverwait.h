#pragma once

#include "db/connection.h"

#include <QDialog>
#include <QPointer>

namespace ui {

// Shows that the desk waits for the database server: after about a second
// the wait cursor and a small modal window "正在等待数据库服务器…" that keeps
// painting while the wait lasts; its 取消 (or Esc, or closing it) stops the
// wait, and the statement is cancelled on the server.
class ServerWait : public db::WaitWatcher {
public:
    explicit ServerWait(int showAfterMs = 1000);
    ~ServerWait() override;

    bool tick(int waitedMs) override;
    void done() override;

    // The window while it is shown (tests look at it and press its button).
    QDialog* window() const;

private:
    int showAfter_;
    QPointer<QDialog> window_; // a child of the window that was active: deleted with it, if first
    bool shown_ = false;
    bool stopped_ = false;
};

} // namespace ui
