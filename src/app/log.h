#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The program's log: every warning and engine error (with its statement),
// Qt's own messages too, one line each, written to standard error and to a
// file the user can find when the program was started from the menu, where
// nobody sees standard error. No line carries a password.
namespace app::log {

// A log file grows to about this size; then it becomes the one old file
// (velmora.log.1, replacing the one before) and a new one begins.
constexpr qint64 kLimit = 1024 * 1024;

// $XDG_STATE_HOME/velmora/velmora.log; ~/.local/state/velmora/velmora.log
// when XDG_STATE_HOME is unset or no absolute path.
QString defaultFile();

// The file the log goes to once start() ran, else defaultFile().
QString file();

// Sends every message from now on to standard error and to `file` (its
// folder made when missing; when it cannot be written, standard error only).
void start(const QString& file = defaultFile(), qint64 limit = kLimit);

// Back to Qt's own handling, the file closed.
void stop();

// One line as it is logged: time, process, level, the text on one line with
// any password taken out.
QString line(QtMsgType type, const QString& text, const QDateTime& when = QDateTime::currentDateTime());

} // namespace app::log
