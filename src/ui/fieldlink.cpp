#include "ui/fieldlink.h"

#include "ui/guard.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace ui {

FieldLink::FieldLink(QWidget* input, QWidget* typing, data::DataSet& list, const QString& field)
    : QObject(input), input_(input), typing_(typing), list_(list), alive_(&list), field_(field),
      f_(list.fieldIndex(field)) {
    // The input may outlive the list (a window's members go before its child
    // widgets): from then on the link does nothing.
    connect(&list_, &data::DataSet::currentRowChanged, this, &FieldLink::refresh);
    connect(&list_, &data::DataSet::resetDone, this, [this] {
        f_ = list_.fieldIndex(field_);
        refresh();
    });
    // A text not yet taken survives the row going into editing through another
    // box, not the row's change being stored or given up.
    connect(&list_, &data::DataSet::stateChanged, this, [this] {
        if (!pending_ || !list_.isEditing())
            refresh();
    });
    connect(&list_, &data::DataSet::rowChanged, this, [this](int r) {
        if (r == list_.currentRow() && !pending_)
            refresh();
    });
    list_.addPendingInput(
        this, [this] { take(); },
        [this] {
            if (pending_)
                refresh();
        });
    input_->installEventFilter(this);
    if (typing_ != input_)
        typing_->installEventFilter(this);
}

FieldLink* FieldLink::bind(QLineEdit* edit, data::DataSet& list, const QString& field) {
    auto* l = new FieldLink(edit, edit, list, field);
    connect(edit, &QLineEdit::textEdited, l, &FieldLink::typed);
    l->refresh();
    return l;
}

FieldLink* FieldLink::bind(QComboBox* box, data::DataSet& list, const QString& field) {
    auto* l = new FieldLink(box, box->isEditable() ? static_cast<QWidget*>(box->lineEdit()) : box, list, field);
    if (box->isEditable())
        connect(box->lineEdit(), &QLineEdit::textEdited, l, &FieldLink::typed);
    // A choice from the list is done with at once.
    connect(box, &QComboBox::activated, l, [l, box](int) {
        l->typed(box->currentText());
        if (l->pending_)
            guard([l] { l->take(); });
    });
    l->refresh();
    return l;
}

FieldLink* FieldLink::bind(QPlainTextEdit* memo, data::DataSet& list, const QString& field) {
    auto* l = new FieldLink(memo, memo, list, field);
    connect(memo, &QPlainTextEdit::textChanged, l, [l, memo] {
        if (!l->showing_)
            l->typed(memo->toPlainText());
    });
    l->refresh();
    return l;
}

bool FieldLink::converted() const {
    if (f_ < 0)
        return false;
    const db::FieldType t = list_.field(f_).type;
    return t != db::FieldType::Text && t != db::FieldType::Unknown;
}

void FieldLink::typed(const QString& text) {
    if (showing_ || !alive_)
        return;
    if (!list_.isOpen() || f_ < 0)
        return;
    // Each key of "2024/3/5" would be refused on its own: the text waits.
    if (converted()) {
        pending_ = true;
        return;
    }
    // What the row shows back while it takes the typed text stays where typing goes on.
    takingTyped_ = true;
    const bool taken = guard([&] { list_.setText(f_, text); });
    takingTyped_ = false;
    if (!taken)
        refresh();
}

void FieldLink::take() {
    if (!pending_ || !alive_)
        return;
    pending_ = false;
    if (!list_.isOpen() || f_ < 0)
        return;
    const QString typedText = text();
    if (typedText == list_.value(f_).toString())
        return; // typed back to what the row holds
    try {
        list_.setText(f_, typedText);
    } catch (...) {
        pending_ = true;
        typing_->setFocus();
        throw;
    }
}

bool FieldLink::eventFilter(QObject* watched, QEvent* e) {
    if (!pending_)
        return QObject::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress && !qobject_cast<QPlainTextEdit*>(input_)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter takes the text; a refused one keeps the window's default
        // button from acting on the row without it.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !guard([this] { take(); }))
            return true;
    } else if (e->type() == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        // A menu or a message box over the window is no leaving of the box.
        // The text is taken once the event that moved the focus is done: a
        // button pressed meanwhile takes it itself, and a message shown in
        // the middle of a mouse press would leave that press half done.
        if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason)
            QMetaObject::invokeMethod(this, &FieldLink::takeAfterLeaving, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, e);
}

void FieldLink::takeAfterLeaving() {
    if (!pending_ || !alive_ || !typing_->isVisible() || !typing_->isEnabled())
        return;
    const QWidget* focused = typing_->window()->focusWidget();
    if (focused == typing_ || focused == input_)
        return; // back in the box (a refusal put it there): nothing left
    guard([this] { take(); });
}

void FieldLink::refresh() {
    if (!alive_)
        return;
    pending_ = false;
    show(list_.isOpen() && f_ >= 0 ? list_.value(f_).toString() : QString());
}

QString FieldLink::text() const {
    if (auto* e = qobject_cast<QLineEdit*>(input_))
        return e->text();
    if (auto* b = qobject_cast<QComboBox*>(input_))
        return b->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(input_))
        return m->toPlainText();
    return {};
}

void FieldLink::show(const QString& text) {
    showing_ = true;
    // A long value shows from its start, not from where a typing cursor would end.
    if (auto* e = qobject_cast<QLineEdit*>(input_)) {
        if (e->text() != text) {
            e->setText(text);
            if (!e->hasFocus() && !takingTyped_)
                e->setCursorPosition(0);
        }
    } else if (auto* b = qobject_cast<QComboBox*>(input_)) {
        if (b->currentText() != text) {
            b->setCurrentText(text);
            if (b->lineEdit() && !b->hasFocus() && !takingTyped_)
                b->lineEdit()->setCursorPosition(0);
        }
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(input_)) {
        if (m->toPlainText() != text)
            m->setPlainText(text);
    }
    showing_ = false;
}

} // namespace ui
