#pragma once

#include <QDateEdit>

namespace ui {

// A date box into which a date is typed whole, as the box shows it
// ("2024/3/5"): each part typed replaces the part it is typed into, and the
// key that separates two parts moves on only when the part before it did not
// move on by itself (a four-digit year, a month of two digits). Without this
// the box skips the month after a year and drops keys typed in front of a
// part. It keeps to the days the system holds.
class DateBox : public QDateEdit {
public:
    explicit DateBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool inPart_ = false;  // a key was typed into the current part
    bool movedOn_ = false; // the last key completed its part and moved on
};

// A DateBox with its object name and the user's short date format.
DateBox* dateBox(const QString& name, QWidget* parent);

} // namespace ui
