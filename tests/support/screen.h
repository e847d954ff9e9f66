#pragma once

#include "support/scripted.h"
#include "support/testdb.h"
#include "ui/datagrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace testing_support {

// A window as the user has it in front of them, driven by its control names.
// Any extra constructor arguments after the connection are passed on.
template <class W>
struct Screen {
    W w;
    template <class... A>
    explicit Screen(db::Connection& conn, A&&... args) : w(conn, std::forward<A>(args)...) {
        w.show();
        QApplication::processEvents();
    }
    template <class T>
    T* get(const char* name) {
        T* c = w.template findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QPushButton* button(const char* name) { return get<QPushButton>(name); }
    void press(const char* name) {
        QTest::mouseClick(button(name), Qt::LeftButton);
        QApplication::processEvents();
    }
    ui::DataGrid* grid(const char* name) { return get<ui::DataGrid>(name); }
};

// Typing text key by key into the focused box (QTest::keyClicks knows Latin-1 only).
inline void keys(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The window activate() showed last.
inline QPointer<QWidget>& activated() {
    static QPointer<QWidget> w;
    return w;
}

// Where the keyboard types: an open popup (a completion list), else the
// focused widget of the active window. A popup that closed hands the
// activation back to the window below, as a window system does (the offscreen
// platform does not).
inline QWidget* keyboard() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* active = QApplication::activeWindow(); active && !active->isVisible() && activated()) {
        QPointer<QWidget> focus = QApplication::focusWidget();
        QApplication::setActiveWindow(activated());
        if (focus && focus->window() == activated())
            focus->setFocus(Qt::OtherFocusReason);
    }
    return QApplication::focusWidget();
}

// A key pressed where the keyboard types, as a user or a scanner presses it.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyboard();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard";
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();
}

// A code as a scanner sends it: its characters key by key, then Return,
// wherever the keyboard types at each key.
inline void scan(const QString& code) {
    for (const QChar c : code) {
        QWidget* target = keyboard();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        keys(target, QString(c));
    }
    pressKey(Qt::Key_Return);
}

// Shows the window as the active one, as the desktop does when it opens.
inline void activate(QWidget* w) {
    activated() = w;
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << w->objectName().toStdString();
    // A dialog the window opened as it was shown (the main window's login)
    // and that closed again hands the activation back.
    QApplication::processEvents();
    if (QApplication::activeWindow() != w)
        QApplication::setActiveWindow(w);
}

// Whether the focus is in the box (a drop-down's line edit counts as the box):
// the application's focus when it is in the window, else where it will be.
inline bool hasFocusIn(QWidget* window, QWidget* box) {
    QWidget* f = QApplication::focusWidget();
    if (!f || f->window() != window)
        f = window->focusWidget();
    return f && box && (f == box || box->isAncestorOf(f) || f->focusProxy() == box || box->focusProxy() == f);
}

// The lines of a grid or table as shown: each line's cells from firstColumn
// on, joined by "|".
inline QStringList lines(const QAbstractItemView* g, int firstColumn = 0) {
    QStringList out;
    auto* m = g->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = firstColumn; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join('|');
    }
    return out;
}

inline QStringList headers(ui::DataGrid* g) {
    QStringList out;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        out << g->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Selecting a line of the grid, as a click on it does.
inline void select(ui::DataGrid* g, int row, int col = 0) {
    g->setCurrentIndex(g->model()->index(row, col));
    QApplication::processEvents();
}

// Typing a cell's text and leaving the cell: what the grid's editor commits.
inline bool type(ui::DataGrid* g, int row, int col, const QString& text) {
    const bool ok = g->model()->setData(g->model()->index(row, col), text);
    QApplication::processEvents();
    return ok;
}

// The rows of a table as "a|b|c" texts, in the order of the statement.
inline QStringList rows(db::Connection& c, const QString& sql) {
    QStringList out;
    for (auto st = c.prepare(sql); st->step();) {
        QStringList cells;
        for (int i = 0; i < st->columnCount(); ++i)
            cells << (st->value(i).isNull() ? QStringLiteral("<null>") : st->value(i).toString());
        out << cells.join('|');
    }
    return out;
}

} // namespace testing_support
