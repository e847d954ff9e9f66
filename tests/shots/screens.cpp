// Every window as a user has it in front of them (under xvfb-run at 1366x768
// with a window manager, each must fit the screen).
#include "screens/windows.h"
#include "shots.h"
#include "ui/screenfont.h"

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace screens_test;

TEST(EveryWindow, Grab) {
    const QString dir = shots::folder();
    ui::useScreenFont(); // as the program does
    for (const Window& made : windows()) {
        SCOPED_TRACE(made.name);
        Desk d;
        const std::unique_ptr<QWidget> w = made.make(d);
        testing_support::activate(w.get());
        if (made.work)
            made.work(*w);
        QTest::qWait(50);
        const QRect screen = w->screen()->availableGeometry();
        EXPECT_LE(w->frameGeometry().width(), screen.width());
        EXPECT_LE(w->frameGeometry().height(), screen.height());
        EXPECT_TRUE(w->grab().save(dir + "/" + made.name + ".png"));
        EXPECT_TRUE(d.prompts.shown.empty()) << d.prompts.last().toStdString();
    }
}
