#pragma once

#include "data/dataset.h"

#include <QObject>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace ui {

// Binds an input to a field of its list's current row: the input shows the
// field, and typing into it puts the row into editing with the typed value
// (on an empty list that starts a new row). A field that is converted from
// text (a number, a date) takes the text only when the user is done with it:
// on leaving the box, on Enter, and whenever the list stores or leaves the row,
// so that a date can be typed key by key. A text that does not convert is
// refused naming the field; it stays in the box, which keeps the focus.
// Owned by the input.
class FieldLink : public QObject {
    Q_OBJECT
public:
    static FieldLink* bind(QLineEdit* edit, data::DataSet& list, const QString& field);
    static FieldLink* bind(QComboBox* box, data::DataSet& list, const QString& field);
    static FieldLink* bind(QPlainTextEdit* memo, data::DataSet& list, const QString& field);

    // Shows the current row's value again; a text not yet taken is given up.
    void refresh();
    // Puts a text typed into a converted field's box into the row; throws the
    // conversion error (the box keeps its text and takes the focus back).
    void take();
    bool isPending() const { return pending_; }
    QWidget* input() const { return input_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    FieldLink(QWidget* input, QWidget* typing, data::DataSet& list, const QString& field);
    void typed(const QString& text);
    void show(const QString& text);
    QString text() const;
    bool converted() const;
    void takeAfterLeaving();

    QWidget* input_;
    QWidget* typing_; // the widget that gets the keys and the focus
    data::DataSet& list_;
    QPointer<data::DataSet> alive_; // null once the list is destroyed
    QString field_;
    int f_ = -1; // the field's index, found again whenever the list opens
    bool showing_ = false;
    bool pending_ = false;
    bool takingTyped_ = false; // the row is taking what was typed into the input
};

} // namespace ui
