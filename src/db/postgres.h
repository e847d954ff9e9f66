#pragma once

#include "db/connection.h"

#include <QString>

#include <memory>

namespace db {

// True for a libpq connection URI ("postgresql://desk1@server/velmora",
// "postgres://...") and for anything else written as "scheme://" but a
// SQLite "file:" URI, so that a mistyped scheme is reported as a fault of the
// URI rather than as a missing file; anything else names a database file.
bool isServerUri(const QString& text);

// Connects to a PostgreSQL database by a libpq connection URI; libpq's own
// conventions (~/.pgpass, PGSERVICE, sslmode, ...) apply. Throws DbError with
// one Chinese sentence: the URI's own fault, or the server (by host, port and
// database) that cannot be reached or refuses the login.
//
// No wait on the server lasts for ever: a statement not answered within the
// busy wait limit is cancelled on the server, and a connection whose server
// does not answer the cancel either is given up. A connection that ended is
// made again by the next statement (its statements prepared anew), unless it
// ended inside a transaction: that transaction's statements keep failing
// until it is rolled back, so that nothing of it is written half.
std::unique_ptr<Connection> openPostgres(const QString& uri);

// The server and database a URI names, as messages show it
// ("server:5432/velmora"); never its user's password.
QString serverName(const QString& uri);

// The URI (or connection string) without its password, to show in a
// command the user is told to run; any other text is returned as it is.
QString withoutPassword(const QString& text);

// True when the URI carries a password (after the user name or as a
// parameter), even an empty one.
bool hasPassword(const QString& uri);

// What is wrong with the URI itself, as a Chinese sentence that shows it
// without its password; empty when libpq can read it.
QString uriFault(const QString& uri);

} // namespace db
