#include "support/testdb.h"
#include "ui/serverwait.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using testing_support::Engine;
using testing_support::serverUri;
using testing_support::TestDb;

namespace {

// Counts the times a widget is painted.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

TEST(ServerWait, AWaitShowsTheCursorAndAWindowThatKeepsPaintingWhoseCancelStopsTheStatement) {
    if (serverUri().isEmpty())
        GTEST_SKIP() << "no test server: VELMORA_TEST_PG is not set";
    TestDb t(Engine::Postgres);
    ui::ServerWait wait(100);
    db::setWaitWatcher(&wait);
    struct Seen {
        bool shown = false;
        QString label;
        bool waitCursor = false;
    } seen;
    Paints paints;
    bool pressed = false;
    // Looks at the window a while after it came, then presses its 取消.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QDialog* w = wait.window();
        // Once 取消 is pressed the window says it is cancelling: what it said before is what counts.
        if (!w || !w->isVisible() || pressed)
            return;
        if (!seen.shown)
            w->findChild<QProgressBar*>()->installEventFilter(&paints);
        seen.shown = true;
        seen.label = w->findChild<QLabel*>("lblWait")->text();
        seen.waitCursor =
            QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // The busy bar moves: it is painted again and again while the wait lasts.
        if (paints.count >= 5) {
            pressed = true;
            w->findChild<QPushButton*>("btnCancel")->click();
        }
    });
    look.start();
    try {
        t.conn().scalar("select pg_sleep(20)");
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbErrorKind::Cancelled);
        EXPECT_EQ(e.text(), "已停止等待数据库服务器 " + t.conn().fileName() + "，这次操作已取消");
    }
    look.stop();
    db::setWaitWatcher(nullptr);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.label, "正在等待数据库服务器…");
    EXPECT_TRUE(seen.waitCursor);
    EXPECT_GE(paints.count, 5);
    // Over: no window, the cursor as it was, and the connection answers.
    EXPECT_EQ(wait.window(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(t.conn().scalar("select 1").toInt(), 1);
}
