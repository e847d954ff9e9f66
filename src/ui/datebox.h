#pragma once

#include <QDateEdit>

namespace ui {

// A date box into which a date is typed whole, as the box shows it
// ("2024/3/5"), wherever the cursor stands when typing starts: the first key
// typed replaces the date shown, and what is typed stays as typed until the
// box is left, Enter is pressed or a command takes it. Then it is read whole
// (the box's own format, or year first); a text that is no date of the days
// the system holds is refused naming the box, and the box keeps the text and
// the focus. Without this the box edits part by part, and a typed year or a
// day past the month's end is silently turned into another date. The arrow
// keys, the wheel and the calendar step the date shown, as before.
class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // A typed text not yet taken.
    bool isPending() const { return typing_; }
    // Reads the typed text into the date; throws the conversion error naming
    // the box (which keeps the text and takes the focus back).
    void take();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void toEdit(QEvent* e);
    void startTyping();
    void stopTyping();
    void showDate();
    // Takes the typed text; a refusal is shown. False when refused.
    bool takeShown();
    void takeAfterLeaving();
    QString name() const;

    bool typing_ = false;
};

// A DateBox with its object name and the user's short date format.
DateBox* dateBox(const QString& name, QWidget* parent);

} // namespace ui
