#include "ui/datebox.h"

#include "db/dates.h"
#include "ui/guard.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

// Keys that change the text rather than step the date or move the cursor.
bool edits(const QKeyEvent* e) {
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo))
        return true;
    if ((e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier)
        return false;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    const QString text = e->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

// Keys that replace the whole date shown when typing starts with them.
bool replaces(const QKeyEvent* e) {
    return e->matches(QKeySequence::Paste) ||
           (e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Delete && !e->matches(QKeySequence::Cut) &&
            !e->matches(QKeySequence::Undo) && !e->matches(QKeySequence::Redo));
}

bool steps(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent) {
    setDateRange(db::dates::firstDay(), db::dates::lastDay());
    // A date set by the calendar or by a step replaces what was being typed.
    connect(this, &QDateTimeEdit::dateChanged, this, [this] {
        if (typing_)
            stopTyping();
    });
}

QString DateBox::name() const {
    const QString n = accessibleName();
    return n.isEmpty() ? objectName() : n;
}

QValidator::State DateBox::validate(QString& input, int& pos) const {
    // While typing, any text may stand in the box: it is read when taken.
    if (typing_)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void DateBox::toEdit(QEvent* e) {
    // Straight to the line edit, as the spin box hands it keys: a key it
    // ignores must not come back here as its parent's.
    static_cast<QObject*>(lineEdit())->event(e);
}

void DateBox::startTyping() {
    typing_ = true;
    // The box's own reading of the text, part by part, would correct it
    // (and move the cursor) with every key: it hears nothing until the text is taken.
    lineEdit()->blockSignals(true);
}

void DateBox::stopTyping() {
    typing_ = false;
    lineEdit()->blockSignals(false);
}

void DateBox::take() {
    if (!typing_)
        return;
    const QString typed = lineEdit()->text();
    QDate day;
    try {
        day = db::dates::parseTyped(typed, displayFormat()).date();
    } catch (const db::ConversionError& e) {
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
        throw db::ConversionError(name() + QStringLiteral(": ") + e.text());
    }
    stopTyping();
    setDate(day);
    showDate();
}

void DateBox::showDate() {
    // The same date set again shows nothing new: the text is put back by hand.
    const QString shown = textFromDateTime(dateTime());
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
}

bool DateBox::takeShown() {
    return guard([this] { take(); });
}

void DateBox::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A refused text keeps the window's default button from acting without it.
        if (typing_ && !takeShown()) {
            e->accept();
            return;
        }
        QDateEdit::keyPressEvent(e);
        return;
    }
    if (typing_ && key == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Typing given up: the date as it was.
        stopTyping();
        showDate();
        e->accept();
        return;
    }
    if (edits(e)) {
        if (!typing_) {
            startTyping();
            if (replaces(e))
                lineEdit()->clear();
        }
        toEdit(e);
        e->accept();
        return;
    }
    if (typing_) {
        if (steps(key)) {
            // A step goes from the typed date.
            if (takeShown())
                QDateEdit::keyPressEvent(e);
            else
                e->accept();
            return;
        }
        // Cursor keys, selecting and copying work on the typed text.
        toEdit(e);
        return;
    }
    QDateEdit::keyPressEvent(e);
}

bool DateBox::focusNextPrevChild(bool next) {
    if (!typing_)
        return QDateEdit::focusNextPrevChild(next);
    // Tab leaves a typed date for the next box (not for the next part of the date).
    if (!takeShown())
        return true;
    return QAbstractSpinBox::focusNextPrevChild(next);
}

void DateBox::focusInEvent(QFocusEvent* e) {
    // Back in the box after a refusal: the typed text stays as it is.
    if (typing_) {
        QAbstractSpinBox::focusInEvent(e);
        return;
    }
    QDateEdit::focusInEvent(e);
}

void DateBox::focusOutEvent(QFocusEvent* e) {
    if (!typing_) {
        QDateEdit::focusOutEvent(e);
        return;
    }
    // The spin box's own leaving would read the text its way: only the line
    // edit hears of it. A menu or a message box over the window is no leaving
    // of the box; otherwise the text is taken once the event that moved the
    // focus is done (a command pressed meanwhile takes it itself).
    toEdit(e);
    QWidget::focusOutEvent(e);
    const Qt::FocusReason why = e->reason();
    if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason)
        QMetaObject::invokeMethod(this, &DateBox::takeAfterLeaving, Qt::QueuedConnection);
}

void DateBox::takeAfterLeaving() {
    if (!typing_ || !isVisible() || !isEnabled() || hasFocus())
        return;
    takeShown();
}

void DateBox::mousePressEvent(QMouseEvent* e) {
    // The arrows and the calendar start from the typed date.
    if (typing_ && !takeShown()) {
        e->accept();
        return;
    }
    QDateEdit::mousePressEvent(e);
}

void DateBox::wheelEvent(QWheelEvent* e) {
    if (typing_ && !takeShown()) {
        e->accept();
        return;
    }
    QDateEdit::wheelEvent(e);
}

DateBox* dateBox(const QString& name, QWidget* parent) {
    auto* d = new DateBox(parent);
    d->setObjectName(name);
    d->setDisplayFormat(db::dates::shortDateFormat());
    return d;
}

} // namespace ui
