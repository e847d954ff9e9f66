#pragma once

#include "db/connection.h"

#include <QString>

#include <initializer_list>

class QAbstractButton;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The pieces every window's form is made of, so that they look and behave alike.
namespace ui {

// A push button with its object name. Enter presses it while it has the focus
// (pressOnEnter); elsewhere in the window it answers Enter only when the
// window makes it the default: Enter after a scanned bar code must do nothing
// by surprise.
// Every way of pressing it takes what was typed into the window first, and a
// refused text keeps it from acting (ui/pending.h).
QPushButton* button(const QString& caption, const QString& name, QWidget* parent);
// The same for a button that closes or cancels its window: what was typed and
// not taken is dropped with the window, refused or not.
QPushButton* closeButton(const QString& caption, const QString& name, QWidget* parent);

// Enter (or Return) on the focused button presses it, as on the desktop the
// users come from; Enter anywhere else goes on to the window's default button,
// if the window has one. Every button of the program answers so.
void pressOnEnter(QAbstractButton* button);

// Return in the box presses the button, and nothing else answers it (not the
// window's default button): a scanner ends each code with Return. In an
// editable drop-down, Return in its open completion list takes the
// highlighted choice first.
void returnPresses(QLineEdit* box, QAbstractButton* button);
void returnPresses(QComboBox* box, QAbstractButton* button);

// A box a scanner types into (or codes are typed into): Latin input only, the
// input method off while it has the focus, so that a scan stays as scanned.
void latinOnly(QWidget* box);

// Puts the focus into the box with its text selected, so that what is typed
// or scanned next replaces it.
void focusSelected(QWidget* box);

// Gives a window the size at which it shows its data readably, within the
// screen it opens on (a desk's 1366x768 takes every window whole).
void sizeWithinScreen(QWidget* window, int width, int height);

// A label for an input: the label's accelerator moves to the input, and the
// input is announced under the label's text.
QLabel* labelFor(const QString& text, QWidget* input, QWidget* parent);

// A label and its input in one row of a grid form, the label at `column`, the
// input spanning `span` columns to its right.
void addRow(QGridLayout* form, int row, int column, const QString& text, QWidget* input, int span = 1);

// An editable box whose text is free, offered choices aside; nothing typed is
// added to the choices.
QComboBox* freeTextCombo(const QString& name, QWidget* parent);

// A row of buttons (or other widgets) at the right end.
QHBoxLayout* rightAligned(std::initializer_list<QWidget*> widgets);

// Puts `widget` into the row or column that holds `anchor`, just before it
// (a window made elsewhere gets a button of its own); false when `anchor` is
// in no layout of its window.
bool placeBefore(QWidget* anchor, QWidget* widget);

// A line edit with its object name.
QLineEdit* lineEdit(const QString& name, QWidget* parent);

// A date box of a search: up and down buttons, no calendar, off until its
// check box switches it on.
QDateEdit* dayPicker(const QString& name, QWidget* parent);

// Refills a box's choices from the first column of a query, keeping what the
// user may have typed; with trim, each choice as core::trimmed() leaves it.
void fillChoices(QComboBox* box, db::Connection& conn, const QString& sql, const db::Params& params = {},
                 bool trim = false);

// The same in a form layout: the label on the left, the input on the right.
void addRow(QFormLayout* form, const QString& text, QWidget* input);

// A bold green label, as the login and the sales windows show their captions;
// with a buddy, its accelerator moves there.
QLabel* greenLabel(const QString& text, const QString& name, QWidget* buddy, QWidget* parent);

} // namespace ui
