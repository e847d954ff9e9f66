/*
 * Builds the widgets and layouts that the windows' forms share, and wires how Enter and Return
 * reach buttons through event filters. Every button from pressOnEnter shares one EnterPresses
 * filter, which presses the focused button itself. A box given a button through returnPresses gets
 * its own ReturnPresses filter, which first calls takePendingInput on the button's window and
 * clicks only if that returns true. Qt runs the filter installed last first, so button() installs
 * its pending-input filter after closeButton has installed the Enter filter. The layout, label and
 * fill helpers are independent of each other.
 */
#include "ui/forms.h"

#include "core/text.h"
#include "db/dates.h"
#include "ui/datebox.h"
#include "ui/pending.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace ui {

namespace {

// Enter or Return, on the main keyboard or the keypad, with no other key held.
bool isEnter(const QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto* k = static_cast<const QKeyEvent*>(e);
    // The keypad's Enter carries KeypadModifier, so that flag is masked out, while Shift, Ctrl or
    // Alt held with Enter makes this false.
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Presses the button that has the focus when Enter reaches it. One filter
// serves every button; a button by itself answers Enter only when it is the
// default, so the key would otherwise go on to the window's default button.
class EnterPresses : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!isEnter(e))
            return false;
        auto* b = qobject_cast<QAbstractButton*>(watched);
        if (!b || !b->isEnabled())
            return false;
        // Returning true consumes the key, so it never goes on to the window's default button.
        b->click();
        return true;
    }
};

// Return in a box presses its button. Watches the box, the line edit inside
// an editable drop-down (keys reach it directly) and its completion list
// (which takes the keys while it is open).
class ReturnPresses : public QObject {
public:
    ReturnPresses(QLineEdit* edit, QAbstractButton* button) : QObject(edit), edit_(edit), button_(button) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!isEnter(e))
            return false;
        // The watched object is the completion popup only when the completer's list was the one
        // given the filter.
        if (auto* list = qobject_cast<QAbstractItemView*>(watched)) {
            // The completion list: its highlighted choice goes into the box first.
            const QModelIndex at = list->currentIndex();
            if (at.isValid() && edit_->completer())
                edit_->setText(at.data(edit_->completer()->completionRole()).toString());
            list->hide();
        }
        // The key is consumed even when the button is gone, disabled or refused by
        // takePendingInput, so nothing else in the window answers Return from this box.
        if (button_ && button_->isEnabled() && takePendingInput(button_->window()))
            button_->click();
        return true;
    }

private:
    QLineEdit* edit_;
    // A QPointer, because the button may be destroyed before the edit that owns this filter.
    QPointer<QAbstractButton> button_;
};

void watchReturn(QWidget* box, QLineEdit* edit, QAbstractButton* button) {
    // The filter is parented to the edit, so it is deleted with it; one instance watches the edit,
    // the box and the popup.
    auto* filter = new ReturnPresses(edit, button);
    edit->installEventFilter(filter);
    if (box != edit)
        box->installEventFilter(filter);
    // Installed after the completer's own filter on its list, so it runs first.
    if (QCompleter* c = edit->completer(); c && c->completionMode() != QCompleter::InlineCompletion)
        c->popup()->installEventFilter(filter);
}

} // namespace

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    // closeButton installs the Enter filter first.
    QPushButton* b = closeButton(caption, name, parent);
    // After pressOnEnter: the filter installed last hears the key first.
    takesPendingInput(b);
    return b;
}

QPushButton* closeButton(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Without this, a button that gets the focus would become the default and answer Enter from
    // anywhere in the window.
    b->setAutoDefault(false);
    pressOnEnter(b);
    return b;
}

void pressOnEnter(QAbstractButton* button) {
    // Created once with no parent and never deleted; every button in the program shares this
    // single instance.
    static EnterPresses* const filter = new EnterPresses;
    button->installEventFilter(filter);
}

void returnPresses(QLineEdit* box, QAbstractButton* button) { watchReturn(box, box, button); }

void returnPresses(QComboBox* box, QAbstractButton* button) {
    if (box->lineEdit())
        watchReturn(box, box->lineEdit(), button);
}

void latinOnly(QWidget* box) {
    QWidget* typing = box;
    if (auto* c = qobject_cast<QComboBox*>(box); c && c->lineEdit())
        typing = c->lineEdit();
    // For a box with no line edit, typing is the box itself, so the same settings are applied
    // twice with no further effect.
    for (QWidget* w : {box, typing}) {
        w->setAttribute(Qt::WA_InputMethodEnabled, false);
        w->setInputMethodHints(w->inputMethodHints() | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    }
}

void focusSelected(QWidget* box) {
    if (!box)
        return;
    box->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(box); c && c->lineEdit())
        c->lineEdit()->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(box))
        s->selectAll();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(box))
        m->selectAll();
}

QLabel* labelFor(const QString& text, QWidget* input, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(input);
    input->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return l;
}

void addRow(QGridLayout* form, int row, int column, const QString& text, QWidget* input, int span) {
    // An input that grows vertically, such as a memo, gets its label aligned to the top rather
    // than centred against it.
    const bool tall = input->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    form->addWidget(labelFor(text, input, form->parentWidget()), row, column, tall ? Qt::AlignTop : Qt::Alignment());
    form->addWidget(input, row, column + 1, 1, span);
}

QComboBox* freeTextCombo(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QHBoxLayout* rightAligned(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* w : widgets)
        row->addWidget(w);
    return row;
}

namespace {

QBoxLayout* boxHolding(QLayout* layout, QWidget* w) {
    if (!layout)
        return nullptr;
    // Searches depth first through nested layouts, but only a QBoxLayout can be returned; a widget
    // held directly by a grid or form layout is not found.
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(w) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* found = boxHolding(layout->itemAt(i)->layout(), w))
            return found;
    return nullptr;
}

} // namespace

bool placeBefore(QWidget* anchor, QWidget* widget) {
    QWidget* window = anchor ? anchor->parentWidget() : nullptr;
    QBoxLayout* box = window ? boxHolding(window->layout(), anchor) : nullptr;
    if (!box)
        return false;
    // Inserting at the anchor's own index puts the widget just before it and moves the anchor one
    // place along.
    box->insertWidget(box->indexOf(anchor), widget);
    return true;
}

QLineEdit* lineEdit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QDateEdit* dayPicker(const QString& name, QWidget* parent) {
    QDateEdit* d = dateBox(name, parent);
    d->setCalendarPopup(false);
    d->setEnabled(false);
    return d;
}

void fillChoices(QComboBox* box, db::Connection& conn, const QString& sql, const db::Params& params, bool trim) {
    // clear() also empties an editable box's text, so the typed text is saved here and restored
    // after the refill.
    const QString typed = box->currentText();
    box->clear();
    auto st = conn.prepare(sql);
    st->bindAll(params);
    while (st->step()) {
        // Only the first column of each row is read; any further columns are ignored.
        const QString v = st->value(0).toString();
        box->addItem(trim ? core::trimmed(v) : v);
    }
    box->setEditText(typed);
}

void sizeWithinScreen(QWidget* window, int width, int height) {
    QSize size(width, height);
    if (const QScreen* screen = window->screen()) {
        // Room for the window's frame and title bar.
        const QSize room = screen->availableGeometry().size() - QSize(12, 40);
        size = size.boundedTo(room);
    }
    window->resize(size);
}

void addRow(QFormLayout* form, const QString& text, QWidget* input) {
    form->addRow(labelFor(text, input, form->parentWidget()), input);
}

QLabel* greenLabel(const QString& text, const QString& name, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0xff, 0x00));
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

} // namespace ui
