// A window opened from the main window leaves its menu in sight.
#include "ui/placement.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    QSize wanted;
    QRect owner; // the main window's frame
    int menuBottom;
    QRect free;
    QRect expected; // inside the frame
};

// The frame a window manager puts around a window: a title bar and thin edges.
const QMargins kFrame(4, 28, 4, 4);

} // namespace

TEST(Placement, BelowTheMenuCentredAndWithinTheScreen) {
    // A main window of 900x600 centred on a desk of 1366x768: its menu bar ends at 121.
    const QRect desk(0, 0, 1366, 768), owner(229, 68, 908, 632);
    const Case cases[] = {
        // Wider and taller than the main window: below the menu, shrunk to the screen's foot.
        {"库存汇总", {1220, 660}, owner, 121, desk, {72, 153, 1220, 611}},
        {"货物履历", {1260, 520}, owner, 121, desk, {52, 153, 1260, 520}},
        // Small enough to sit centred below the menu: where the window system puts it.
        {"货物查询", {560, 330}, owner, 121, desk, {402, 230, 560, 330}},
        // A screen narrower than the window: as wide as the screen, from its left edge.
        {"a small screen", {1220, 660}, QRect(50, 20, 908, 632), 73, QRect(0, 0, 1024, 600), {4, 105, 1016, 491}},
        // A main window moved to the screen's foot: the window as high up as it fits.
        {"a low main window", {560, 330}, QRect(229, 600, 908, 632), 653, desk, {402, 685, 560, 79}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect got = ui::placeBelowMenu(c.wanted, kFrame, c.owner, c.menuBottom, c.free);
        EXPECT_EQ(got, c.expected);
        const QRect outer = got.marginsAdded(kFrame);
        EXPECT_TRUE(c.free.contains(outer)) << outer.top() << " " << outer.bottom();
    }
}

// Placed on the screen the tests have, beside a real main window and its menu.
TEST(Placement, AWindowOfTheMainWindowLeavesItsMenuInSight) {
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("查询修改"))->addAction(QStringLiteral("货物履历"));
    const QRect free = main.screen()->availableGeometry();
    main.setGeometry(free.adjusted(free.width() / 6, free.height() / 8, -free.width() / 6, -free.height() / 8));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QRect menu(main.menuBar()->mapToGlobal(QPoint(0, 0)), main.menuBar()->size());

    QWidget w(&main, Qt::Dialog);
    w.resize(free.width(), free.height()); // as large as the whole screen
    ui::keepMenuInSight(&w);
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.frameGeometry().intersects(menu));
    EXPECT_GT(w.frameGeometry().top(), menu.bottom());
    EXPECT_TRUE(free.contains(w.frameGeometry()));

    // Without a main window nothing moves.
    QWidget alone;
    alone.setGeometry(10, 20, 300, 200);
    ui::keepMenuInSight(&alone);
    EXPECT_EQ(alone.geometry(), QRect(10, 20, 300, 200));
}
