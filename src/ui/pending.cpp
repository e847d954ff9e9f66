/*
 * Takes the text a window still holds in its inputs before a command acts on the window's data.
 * takePendingInput gathers the window's grids being edited and its bound and date boxes that are
 * pending, puts the focused one first and takes each in turn, stopping at the first refusal.
 * CommandGate is an event filter on buttons that swallows a press when that refusal comes.
 * afterPendingInput and pressDefault give menu commands and the default button the same gate.
 */
#include "ui/pending.h"

#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/fieldlink.h"
#include "ui/guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace ui {

namespace {

// One input that may hold a text not yet taken.
struct Pending {
    QWidget* box;
    // A FieldLink's or DateBox's take runs inside guard, so an exception it throws is shown and
    // counts as a refusal.
    std::function<bool()> take; // true when taken (or nothing to take)
};

// Whether `w` is `window` itself or lies in it, not in a window of its own.
bool inWindow(const QWidget* w, const QWidget* window) { return w && w->window() == window; }

// One shared instance filters every button it is installed on; returning true from eventFilter
// swallows the press, so the button never acts.
class CommandGate : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* b = qobject_cast<QAbstractButton*>(watched);
        // A disabled button, or an event that is not a press, passes untouched, so input is taken
        // only when a press would act.
        if (!b || !b->isEnabled() || !presses(e))
            return false;
        return !takePendingInput(b->window());
    }

private:
    // Only the left mouse button counts, and only Space, Return or Enter among keys; a right click
    // or any other key never triggers a take.
    static bool presses(const QEvent* e) {
        switch (e->type()) {
        case QEvent::Shortcut: return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: return static_cast<const QMouseEvent*>(e)->button() == Qt::LeftButton;
        case QEvent::KeyPress: {
            const int key = static_cast<const QKeyEvent*>(e)->key();
            return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        default: return false;
        }
    }
};

} // namespace

bool takePendingInput(QWidget* window) {
    if (!window)
        return true;
    // Any widget of the window may be passed; the search always starts from its top-level window.
    window = window->window();
    std::vector<Pending> inputs;
    for (DataGrid* g : window->findChildren<DataGrid*>())
        if (inWindow(g, window) && g->isEditing())
            inputs.push_back({g, [g] { return g->commitEditor(); }});
    // A link is judged by the window of its input box, because that box is what holds the text.
    for (FieldLink* l : window->findChildren<FieldLink*>())
        if (l->isPending() && inWindow(l->input(), window))
            inputs.push_back({l->input(), [l] { return guard([l] { l->take(); }); }});
    for (DateBox* d : window->findChildren<DateBox*>())
        if (d->isPending() && inWindow(d, window))
            inputs.push_back({d, [d] { return guard([d] { d->take(); }); }});
    // The box the user is in first: its refusal is the one to hear.
    const QWidget* focused = QApplication::focusWidget();
    // stable_partition keeps the gathering order (grids, then links, then date boxes) and moves
    // only the focused input to the front. For example, if focus is in the line edit inside a date
    // box, isAncestorOf is true and that date box is taken first.
    std::stable_partition(inputs.begin(), inputs.end(), [focused](const Pending& p) {
        return focused && (focused == p.box || p.box->isAncestorOf(focused));
    });
    // Inputs taken before a refusal stay taken; the ones after it are not tried.
    for (const Pending& p : inputs)
        if (!p.take())
            return false;
    return true;
}

void takesPendingInput(QAbstractButton* button) {
    // Created once on first use and never deleted, so every button shares a single gate for the
    // life of the program.
    static CommandGate* const gate = new CommandGate;
    button->installEventFilter(gate);
}

std::function<void()> afterPendingInput(QWidget* window, std::function<void()> command) {
    // The window is captured as a raw pointer; a null window counts as nothing pending, so the
    // command runs directly.
    return [window, command = std::move(command)] {
        if (takePendingInput(window))
            command();
    };
}

bool pressDefault(QWidget* window) {
    if (!window)
        return false;
    window = window->window();
    // Only the first enabled, visible default button that lies in this window counts; with none,
    // nothing is taken and the answer is false.
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isDefault() || !b->isEnabled() || !b->isVisible() || !inWindow(b, window))
            continue;
        if (!takePendingInput(window))
            return false;
        // click() sends no press event through the gate, so the pending input has to be taken just
        // above.
        b->click();
        return true;
    }
    return false;
}

} // namespace ui
