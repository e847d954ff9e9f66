#pragma once

#include "db/connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The database on a PostgreSQL server, made from the same description as the file.
namespace files::schema::server {

// The statements that create the tables, indexes, marks and region rows.
std::vector<QString> definition();

// Creates the tables in an empty database; refuses one that has any of them.
void create(db::Connection& conn);
void create(const QString& uri);
// Creates the tables and runs `fill` in the same transaction.
void create(const QString& uri, const std::function<void(db::Connection&)>& fill);

// Opens a database of this system on a server; throws DbError naming the
// server when it cannot be reached, refuses the login, holds no tables of
// this system, or holds them in an older version (naming the command that
// upgrades it).
std::unique_ptr<db::Connection> open(const QString& uri);

// Brings the tables of an older version up to date, in one transaction, every
// row and key kept, as the file's upgrade does. Returns the version they
// had; 0 when they were current.
int upgrade(const QString& uri);

// Copies every row of a database file into an empty database on the server, in
// one transaction, keys kept, and the key counters set to go on after them.
// Returns each table's name with the rows the server holds after the copy.
std::vector<std::pair<QString, qint64>> copy(const QString& file, const QString& uri);

} // namespace files::schema::server
