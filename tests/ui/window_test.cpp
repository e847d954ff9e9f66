// A window's first-show work (loading its lists) runs when it is first on
// screen and never again: shown again after a hide it keeps what the user had.
#include "ui/window.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

template <class Base>
class Counting : public ui::Window<Base> {
public:
    int runs = 0;
    bool visibleAtWork = false;

protected:
    void firstShow() override {
        ++runs;
        visibleAtWork = this->isVisible();
    }
};

template <class W>
void showHideShow(W& w) {
    EXPECT_EQ(w.runs, 0); // made, not shown: nothing loaded yet
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.runs, 1);
    EXPECT_TRUE(w.visibleAtWork);
    w.hide();
    w.show();
    w.showMinimized();
    w.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(w.runs, 1);
}

} // namespace

TEST(FirstShow, RunsOnceWhenTheWindowIsFirstShown) {
    Counting<QDialog> dialog;
    showHideShow(dialog);
    Counting<QMainWindow> main;
    showHideShow(main);
}
