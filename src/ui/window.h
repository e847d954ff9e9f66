#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QShowEvent>

namespace ui {

// A window whose first-show work (filling its lists and choices, opening a
// dialog in front of it) runs once: when the program first shows it, after
// the base's own handling of the show. A show the window system makes (a
// window restored from its icon) is no first show.
template <class Base>
class Window : public Base {
public:
    using Base::Base;

protected:
    virtual void firstShow() = 0;

    void showEvent(QShowEvent* e) override {
        Base::showEvent(e);
        if (e->spontaneous() || firstShown_)
            return;
        firstShown_ = true; // before the work: it may show a window itself
        firstShow();
    }

private:
    bool firstShown_ = false;
};

using Dialog = Window<QDialog>;
using MainWindow = Window<QMainWindow>;

} // namespace ui
