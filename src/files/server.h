#pragma once

#include <QString>

#include <utility>
#include <vector>

// A database file brought onto a PostgreSQL server.
namespace files::schema::server {

// Copies every row of a database file into an empty database on the server, in
// one transaction, keys kept, and the key counters set to go on after them.
// Returns each table's name with the rows the server holds after the copy.
std::vector<std::pair<QString, qint64>> copy(const QString& file, const QString& uri);

} // namespace files::schema::server
