/*
 * Centres a window over its owner like a dialog, but keeps its top at least kGap below the menu
 * bar. It also keeps the window inside the screen's free area. placeBelowMenu does the arithmetic
 * on frame rectangles. keepMenuInSight measures the main window's menu and frame and applies the
 * result.
 */
#include "ui/placement.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>

namespace ui {

namespace {
// Between the menu bar and the window's frame, so that both edges show.
constexpr int kGap = 4;
} // namespace

QRect placeBelowMenu(const QSize& wanted, const QMargins& frame, const QRect& owner, int menuBottom,
                     const QRect& free) {
    const int frameWidth = frame.left() + frame.right(), frameHeight = frame.top() + frame.bottom();
    // Size with frame, capped at the free area; so the clamp bounds below never cross.
    const int width = std::min(wanted.width() + frameWidth, free.width());
    int height = std::min(wanted.height() + frameHeight, free.height());
    // For QRect, right() is left()+width()-1, hence the +1 in the upper bound.
    const int x = std::clamp(owner.center().x() - width / 2, free.left(), free.right() + 1 - width);
    int y = std::clamp(owner.center().y() - height / 2, free.top(), free.bottom() + 1 - height);
    // Example: wanted 400x300, frame 1,30,1,1, owner centre (500,400), menuBottom 250, free
    // 1920x1040 at 0,0: width 402, height 331, x 299, y 235, which is below 254, so y becomes 254
    // and the result is (300,284,400,300).
    if (y < menuBottom + kGap) {
        // y never goes past the free area's last row; when it moves down, the height shrinks so
        // the bottom still fits.
        y = std::min(menuBottom + kGap, free.bottom());
        height = std::min(height, free.bottom() + 1 - y);
    }
    // Turns the frame rectangle back into the place inside the frame.
    return {x + frame.left(), y + frame.top(), width - frameWidth, height - frameHeight};
}

void keepMenuInSight(QWidget* window) {
    QWidget* parent = window->parentWidget();
    auto* main = qobject_cast<QMainWindow*>(parent ? parent->window() : nullptr);
    if (!main || !main->menuWidget() || !main->screen())
        return;
    const QWidget* menu = main->menuWidget();
    const int menuBottom = menu->mapToGlobal(QPoint(0, menu->height())).y();
    // The new window is assumed to get the same frame as the main window.
    const QRect inner = main->geometry(), outer = main->frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    window->setGeometry(placeBelowMenu(window->size(), frame, outer, menuBottom, main->screen()->availableGeometry()));
}

} // namespace ui
