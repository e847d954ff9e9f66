#pragma once

#include "core/schema.h"
#include "db/connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace files::schema {

using core::schema::applicationId;
using core::schema::fileName;
using core::schema::kSchemaVersion;
using core::schema::regions;

// Each function takes a file path or a PostgreSQL connection URI
// ("postgresql://desk1@server/velmora"), which names a database on a server.

// Creates a new, empty database file with the tables, the region rows and
// the indexes. Throws DbError when the file exists already or cannot be written.
// On a server the database must exist and hold none of the tables.
void createDatabase(const QString& path);

// Creates a new database as above and runs `fill` on it in the same transaction,
// after the tables and regions and (in a file) before the indexes. When `fill`
// or anything else fails, nothing is left: a new file is removed again.
void createDatabase(const QString& path, const std::function<void(db::Connection&)>& fill);

// The statements that make a new database's tables, indexes and marks in
// this engine's words.
std::vector<QString> definition(const db::Dialect& dialect);

// Makes the tables, the region rows, the indexes and the marks in an open
// database that holds none of this system's tables (refused otherwise), in one
// transaction; `fill` runs before the indexes are made.
void createTables(db::Connection& conn, const std::function<void(db::Connection&)>& fill = {});

// The version of an open database's tables; throws DbError naming `target`
// (its path or URI) when the database is not this system's.
qint64 markedVersion(db::Connection& conn, const QString& target);

// Brings a file of an older version of this system to the present one, in one
// transaction (keys are kept). Returns the version it had; 0 when it was current.
int upgradeDatabase(const QString& path);

// Opens an existing database file of this system (never creates one); throws
// DbError with a clear text when it is missing, no database, another one, or
// of an older version (naming the command that upgrades it).
std::unique_ptr<db::Connection> openDatabase(const QString& path);

} // namespace files::schema
