// The program's SQL as the server takes it: numbered parameters, the key an
// INSERT returns, and what a statement may leave behind. Plain text work.
#pragma once

#include <QByteArray>
#include <QString>

namespace db::pg {

// "?" marks as the server's numbered "$1", "$2", ..., outside quotes and
// comments; count is set to how many there were.
QByteArray numbered(const QString& sql, int& count);

// The statement's first word in lower case ("select", "insert", ...).
QString firstWord(const QString& sql);

// What a statement may leave behind when the connection ends before its answer.
enum class Sort {
    Read,   // nothing to keep or lose: a query, a setting, transaction control but COMMIT
    Write,  // a change, final at once outside a transaction
    Commit, // makes a transaction's changes final
};

Sort sortOf(const QString& sql);

// True for a statement the server prepares and plans (a query or a change);
// transaction control and table definitions run as plain text.
bool isPlanned(const QString& sql);

// The key column of the table an INSERT names, when the server assigns it:
// the statement returns it, so the key is known without another round trip.
// Empty for any other statement, or one that says RETURNING itself.
QString insertedKey(const QString& sql);

} // namespace db::pg
