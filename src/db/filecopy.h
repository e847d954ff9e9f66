#pragma once

#include "db/connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Copies of database files, made and put back while other desks may have the
// file open. Only file connections (openSqlite) take part; a connection to a
// server is refused.
namespace db {

// Called now and then while a copy or a check runs: the pages copied so far
// and in all (both 0 while a check runs). Returning false stops it.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// The file a connection works on, as an absolute path; empty for a database
// on a server.
QString databaseFile(const Connection& conn);

// Copies the whole database `from` into `to`, replacing what `to` held, page
// by page. `from` is read in one read transaction: the copy is what was
// committed when it began, other connections go on writing meanwhile (never
// waiting for it), and their commits do not make it start over. Returns false
// when `progress` stopped it; `to` is then incomplete.
bool copyDatabase(Connection& from, Connection& to, const CopyProgress& progress = {});

// The engine's full check of a database: every page, row, index entry and
// constraint. Fills `problems` (empty when the database is sound); returns
// false when `progress` stopped it.
bool checkDatabase(Connection& conn, QStringList& problems, const CopyProgress& progress = {});

// Opens a database file for this connection alone, so that it can be replaced
// knowing nobody works on it: throws DbError of kind Busy at once when any
// other connection, of this program or another, has the file open. Until it
// is closed, others that open the file wait for it.
std::unique_ptr<Connection> openSqliteAlone(const QString& path);

} // namespace db
