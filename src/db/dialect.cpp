#include "db/dialect.h"

#include "db/connection.h"
#include "db/postgres.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace db {

namespace {

using core::schema::Kind;

// Double quotes make each engine take the name as written, letter case included.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

class SqliteDialect : public Dialect {
public:
    bool isFile() const override { return true; }
    std::unique_ptr<Connection> open(const QString& target, bool create) const override {
        return openSqlite(target, create);
    }
    // Refuses an existing file rather than overwrite it, and refuses a missing folder, before any
    // making starts. The folder is made absolute, so a bare file name is checked against the
    // current folder.
    void refuseNew(const QString& target) const override {
        if (QFile::exists(target))
            throw DbError(QStringLiteral("文件 %1 已经存在，不会覆盖").arg(target));
        if (const QDir folder = QFileInfo(target).absoluteDir(); !folder.exists())
            throw DbError(QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(folder.path())));
    }
    void discard(const QString& target) const override {
        // Removes the file together with the journal and WAL side files the engine may leave
        // beside it; the result of removing a file that is not there is ignored.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(target + QLatin1String(suffix));
    }

    QString type(Kind kind) const override {
        switch (kind) {
        // AUTOINCREMENT keeps a key from coming again after its row is deleted, and keeps the
        // highest key in sqlite_sequence, which counted and continueCounter read and write.
        case Kind::Key: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case Kind::Date: return QStringLiteral("DATETIME");
        case Kind::Integer: return QStringLiteral("INTEGER");
        case Kind::Short: return QStringLiteral("SMALLINT");
        // NOCASE matches the server's citext, so comparisons and indexes ignore letter case on
        // both engines.
        case Kind::Text: return QStringLiteral("TEXT COLLATE NOCASE");
        }
        return {};
    }
    QString length(const QString& column) const override { return QStringLiteral("length(%1)").arg(column); }
    QStringList preamble() const override { return {}; }
    bool keyEndsIndexes() const override { return false; }
    QString storedOrder() const override { return QStringLiteral("rowid"); }

    bool hasTable(Connection& c, const QString& table) const override {
        // Looks the name up in sqlite_master as a bound value; a missing table gives no row, so
        // scalar returns null.
        return !c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
                    .isNull();
    }
    QStringList columns(Connection& c, const QString& table) const override {
        QStringList out;
        for (auto st = c.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))); st->step();)
            out << st->value(1).toString();
        return out;
    }
    void rename(Connection& c, const QString& from, const QString& to) const override {
        c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(from), quoted(to)));
    }

    // The engine keeps each table's highest key in sqlite_sequence and raises
    // it by itself when a row comes with a higher one.
    qint64 counted(Connection& c, const QString& table, const QString&) const override {
        // A table that has never given a key has no row in sqlite_sequence, so scalar returns
        // null.
        return c.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table}).toInt();
    }
    void continueCounter(Connection& c, const QString& table, const QString&, qint64 last) const override {
        // A last of 0 or less gives nothing to continue from.
        if (last <= 0)
            return;
        // max raises seq but never lowers it: with seq 40, last 25 leaves 40 and last 60 makes 60.
        // When no row was changed, the table has no counter row yet, so one is inserted holding
        // last.
        if (c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {last, table}) == 0)
            c.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, last});
    }

    QString marksTable() const override { return {}; }
    // The file's header holds the marks. Reading them fails with the engine's
    // own text for a file that is no database at all.
    std::optional<Marks> marks(Connection& c) const override {
        Marks m;
        // Both values are integers in the file header and read 0 on a file never marked, so the
        // file always yields marks, while the server can yield none.
        m.application = c.scalar(QStringLiteral("PRAGMA application_id")).toInt();
        m.version = c.scalar(QStringLiteral("PRAGMA user_version")).toInt();
        return m;
    }
    QStringList marking(const Marks& m) const override {
        return {QStringLiteral("PRAGMA application_id = %1").arg(m.application),
                QStringLiteral("PRAGMA user_version = %1").arg(m.version)};
    }
    void setVersion(Connection& c, qint64 version) const override {
        c.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
    // The transaction holds the file's write lock already.
    void lockMarks(Connection&) const override {}
    // Readers go on while one desk writes.
    void settle(Connection& c) const override {
        // WAL has to write side files beside the database, so a file opened only for reading keeps
        // its journal mode.
        if (!c.isReadOnly())
            c.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
};

// Marks the database as this system's, as the file's application_id and user_version do.
const QString kMarks = QStringLiteral("velmora_meta");

class PostgresDialect : public Dialect {
public:
    bool isFile() const override { return false; }
    std::unique_ptr<Connection> open(const QString& target, bool) const override { return openPostgres(target); }
    // The tables are made in one transaction in a database that exists.
    void refuseNew(const QString&) const override {}
    void discard(const QString&) const override {}

    QString type(Kind kind) const override {
        switch (kind) {
        // BY DEFAULT, not ALWAYS: rows may be inserted with keys of their own, which is why
        // continueCounter moves the sequence afterwards.
        case Kind::Key: return QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        // Holds whole seconds, like the file's 19-character storage text.
        case Kind::Date: return QStringLiteral("timestamp(0)");
        case Kind::Integer: return QStringLiteral("bigint");
        // integer, not smallint: the named check refuses a value out of range
        // rather than the type with an error that names no field.
        case Kind::Short: return QStringLiteral("integer");
        case Kind::Text: return QStringLiteral("citext");
        }
        return {};
    }
    QString length(const QString& column) const override { return QStringLiteral("char_length(%1)").arg(column); }
    // Texts compare without regard to letter case, as in the file: =, like and the indexes.
    QStringList preamble() const override { return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")}; }
    bool keyEndsIndexes() const override { return true; }
    QString storedOrder() const override { return QStringLiteral("ctid"); }

    bool hasTable(Connection& c, const QString& table) const override {
        // to_regclass gives null rather than an error for a name that does not exist, and the cast
        // makes a found table's name text.
        return !c.scalar(QStringLiteral("select to_regclass(?)::text"), {table}).isNull();
    }
    QStringList columns(Connection& c, const QString& table) const override {
        QStringList out;
        // Limited to current_schema(), so a table of the same name in another schema adds no
        // columns.
        auto st = c.prepare(QStringLiteral("select column_name::text from information_schema.columns "
                                           "where table_schema = current_schema() and table_name = ?"));
        st->bind(1, table);
        while (st->step())
            out << st->value(0).toString();
        return out;
    }
    void rename(Connection& c, const QString& from, const QString& to) const override {
        c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(from), quoted(to)));
        // Only a table whose schema has a key column has a primary key constraint. Renaming the
        // table leaves that constraint named after the old table, so it is renamed to follow the
        // new name.
        const core::schema::Table* t = core::schema::table(to);
        if (t && std::any_of(t->columns.begin(), t->columns.end(),
                             [](const core::schema::Column& col) { return col.kind == Kind::Key; }))
            c.exec(QStringLiteral("ALTER TABLE %1 RENAME CONSTRAINT %2 TO %3")
                       .arg(quoted(to), quoted(from + QStringLiteral("_pkey")), quoted(to + QStringLiteral("_pkey"))));
    }

    qint64 counted(Connection& c, const QString& table, const QString& key) const override {
        // pg_get_serial_sequence finds the identity's sequence from the quoted table and the key.
        // pg_sequence_last_value is null while the sequence has never given a value, and coalesce
        // turns that into 0.
        return c
            .scalar(
                QStringLiteral("select coalesce(pg_sequence_last_value(pg_get_serial_sequence(?, ?)::regclass), 0)"),
                {quoted(table), key})
            .toInt();
    }
    // Rows written with keys of their own leave the identity's sequence where it was.
    void continueCounter(Connection& c, const QString& table, const QString& key, qint64 last) const override {
        // The next value is set past both the table's highest key and last: with last 25 and a
        // highest key of 40, setval(..., 41, false) makes the next row get 41.
        const qint64 top =
            c.scalar(QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2").arg(quoted(key), quoted(table))).toInt();
        c.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, false)"),
               {quoted(table), key, std::max({last, top, qint64{0}}) + 1});
    }

    QString marksTable() const override { return kMarks; }
    std::optional<Marks> marks(Connection& c) const override {
        // Without the marks table the database was never marked, so nothing is returned and the
        // caller can tell it apart from a marked one.
        if (!hasTable(c, kMarks))
            return std::nullopt;
        auto st = c.prepare(QStringLiteral("select application_id, version from %1").arg(kMarks));
        // A marks table with no row gives zeroed marks rather than nothing.
        if (!st->step())
            return Marks{};
        return Marks{st->value(0).toInt(), st->value(1).toInt()};
    }
    QStringList marking(const Marks& m) const override {
        // The numbers are formatted into the text. The first statement makes the table and the
        // second puts in its one row.
        return {
            QStringLiteral("CREATE TABLE %1 (application_id integer NOT NULL, version integer NOT NULL)").arg(kMarks),
            QStringLiteral("INSERT INTO %1 VALUES (%2, %3)").arg(kMarks).arg(m.application).arg(m.version)};
    }
    void setVersion(Connection& c, qint64 version) const override {
        // Updates every row, and marking puts in exactly one.
        c.exec(QStringLiteral("UPDATE %1 SET version = %2").arg(kMarks).arg(version));
    }
    // Two upgrades at once: the second waits here and then finds the version raised.
    void lockMarks(Connection& c) const override {
        // EXCLUSIVE mode still lets others read the marks, but a second upgrade's lock waits until
        // this transaction ends.
        c.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(kMarks));
    }
    void settle(Connection&) const override {}
};

} // namespace

const Dialect& sqliteDialect() {
    // A function-local static: made once on first use, thread-safe since C++11, and returned by
    // reference for the whole run.
    static const SqliteDialect d;
    return d;
}

const Dialect& postgresDialect() {
    static const PostgresDialect d;
    return d;
}

// Decides from the target's text alone, so it works before anything is opened; any target
// isServerUri does not accept is taken for a file path.
const Dialect& dialectOf(const QString& target) { return isServerUri(target) ? postgresDialect() : sqliteDialect(); }

} // namespace db
