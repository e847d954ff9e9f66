#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// Where a window opened from the main window goes so that the main window's
// menu stays in sight, as the window system places a dialog (centred over
// its owner) but never above the menu bar's lower edge (menuBottom), and
// within the screen's free area (free), shrunk where it does not fit there.
// wanted is the size inside the frame and the result the place inside it;
// frame is what the window system puts around a window.
QRect placeBelowMenu(const QSize& wanted, const QMargins& frame, const QRect& owner, int menuBottom, const QRect& free);

// Places and sizes a window so, when its parent is a main window with a menu
// bar (the frame taken as the main window's own). A window left alone
// (another parent, none) keeps what it has.
void keepMenuInSight(QWidget* window);

} // namespace ui
