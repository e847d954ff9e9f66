#include "ui/datebox.h"

#include "db/dates.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

DateBox::DateBox(QWidget* parent) : QDateEdit(parent) { setDateRange(db::dates::firstDay(), db::dates::lastDay()); }

void DateBox::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    const QChar c = text.size() == 1 ? text.at(0) : QChar();
    if (c.isLetterOrNumber()) {
        // The first key in a part replaces the part: typed in front of it (the
        // cursor where a click left it) it would make no date and be lost.
        if (!inPart_ && lineEdit()->selectedText().isEmpty())
            setSelectedSection(currentSection());
        const int before = currentSectionIndex();
        QDateEdit::keyPressEvent(e);
        movedOn_ = currentSectionIndex() != before;
        inPart_ = !movedOn_;
        return;
    }
    if (c.isPrint()) {
        // A separator after a part that moved on by itself is already done.
        const bool done = movedOn_;
        inPart_ = movedOn_ = false;
        if (done) {
            e->accept();
            return;
        }
        QDateEdit::keyPressEvent(e);
        return;
    }
    inPart_ = movedOn_ = false;
    QDateEdit::keyPressEvent(e);
}

void DateBox::focusInEvent(QFocusEvent* e) {
    inPart_ = movedOn_ = false;
    QDateEdit::focusInEvent(e);
}

void DateBox::mousePressEvent(QMouseEvent* e) {
    inPart_ = movedOn_ = false;
    QDateEdit::mousePressEvent(e);
}

DateBox* dateBox(const QString& name, QWidget* parent) {
    auto* d = new DateBox(parent);
    d->setObjectName(name);
    d->setDisplayFormat(db::dates::shortDateFormat());
    return d;
}

} // namespace ui
