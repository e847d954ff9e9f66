#pragma once

#include "core/schema.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace db {

class Connection;

// This system's mark on a database: that it is ours, and the version of its tables.
struct Marks {
    qint64 application = 0;
    qint64 version = 0;
};

// What the two engines write differently. The tables, the upgrade steps, the
// marks and the key counters are written once (src/files/schema.cpp) and ask
// the database's dialect only for these; nothing above src/db/ asks which
// engine it has.
class Dialect {
public:
    virtual ~Dialect() = default;

    // The database is one file on this desk: a new one is made under a name
    // of its own and takes the target's when complete, and copies of it are
    // file copies. A server's database is made in place, in one transaction.
    virtual bool isFile() const = 0;

    // Opens the database a path or URI names; `create` makes a new file.
    virtual std::unique_ptr<Connection> open(const QString& target, bool create) const = 0;
    // Throws a sentence when nothing new can be made under this name (a file
    // that exists, a folder that does not).
    virtual void refuseNew(const QString& target) const = 0;
    // What a failed making leaves is removed.
    virtual void discard(const QString& target) const = 0;

    // A column's type (for a key: a number the database gives each new row).
    virtual QString type(core::schema::Kind kind) const = 0;
    // A text's length in characters, as a check writes it.
    virtual QString length(const QString& column) const = 0;
    // Statements that come before the first table.
    virtual QStringList preamble() const = 0;
    // An index that is not unique ends with the table's key, so that the
    // lowest unit of a model is its first entry (the file's do so by themselves).
    virtual bool keyEndsIndexes() const = 0;
    // What orders a table's rows as it stores them.
    virtual QString storedOrder() const = 0;

    virtual bool hasTable(Connection& c, const QString& table) const = 0;
    // The columns a table has now.
    virtual QStringList columns(Connection& c, const QString& table) const = 0;
    // Renames a table made to replace another, its key's constraint with it.
    virtual void rename(Connection& c, const QString& from, const QString& to) const = 0;

    // The highest key a table's counter gave, rows deleted since included; 0 when none.
    virtual qint64 counted(Connection& c, const QString& table, const QString& key) const = 0;
    // The table's key counter goes on after `last` and after every key the
    // table holds: a key once given never comes again, also after rows were
    // written with keys of their own.
    virtual void continueCounter(Connection& c, const QString& table, const QString& key, qint64 last) const = 0;

    // The table that holds the marks; empty when the database keeps them elsewhere.
    virtual QString marksTable() const = 0;
    // The marks; nothing when the database holds none at all.
    virtual std::optional<Marks> marks(Connection& c) const = 0;
    // The statements that mark a new database.
    virtual QStringList marking(const Marks& m) const = 0;
    virtual void setVersion(Connection& c, qint64 version) const = 0;
    // Keeps a second upgrade waiting until this transaction ends.
    virtual void lockMarks(Connection& c) const = 0;
    // Made ready for several desks once made or opened.
    virtual void settle(Connection& c) const = 0;
};

const Dialect& sqliteDialect();
const Dialect& postgresDialect();
// The dialect of the database a path or URI names, before it is opened.
const Dialect& dialectOf(const QString& target);

} // namespace db
