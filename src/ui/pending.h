#pragma once

#include <functional>

class QAbstractButton;
class QWidget;

namespace ui {

// Takes what the user typed into the window and the window has not taken yet
// (a bound box's text, a date box's text, a grid cell being edited), before a
// command acts on the window's data. A refused text is said once, its box
// keeps it and the focus, and the answer is false: the command then does
// nothing at all. The box being typed into goes first.
bool takePendingInput(QWidget* window);

// Every way of pressing the button (the mouse, its Alt key, Enter or the space
// bar on it) takes the window's pending input first and presses nothing when
// that is refused. ui::button() gives every command button this.
void takesPendingInput(QAbstractButton* button);

// A command (a menu's, a key's) that runs only once the window's pending
// input is taken, as a button's does.
std::function<void()> afterPendingInput(QWidget* window, std::function<void()> command);

// Presses the window's default button as Enter would, after its pending
// input is taken; false when there is none or the input was refused.
bool pressDefault(QWidget* window);

} // namespace ui
