// The SQLite engine behind db::Connection; the only file that includes sqlite3.h.
#include "core/schema.h"
#include "db/connection.h"
#include "db/dates.h"
#include "db/failures.h"
#include "db/filecopy.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

namespace db {

namespace {

QString errText(sqlite3* h) { return QString::fromUtf8(sqlite3_errmsg(h)); }

// The caption of a column named "table.column" by the engine, or the name itself.
QString captionOf(const QString& qualified) {
    const QStringList parts = qualified.trimmed().split(QLatin1Char('.'));
    return parts.size() == 2 ? failures::caption(parts[0], parts[1]) : qualified.trimmed();
}

// The engine's failure as the user reads it: a Chinese sentence that names
// the field where there is one; the engine's text goes to the log only.
DbError failure(sqlite3* h, int rc, const QString& sql) {
    const QString engine = h ? errText(h) : QStringLiteral("out of memory");
    const auto make = [&](const QString& text, DbErrorKind kind) { return DbError(text, sql, kind, engine); };
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT: {
        const int colon = engine.indexOf(QLatin1Char(':'));
        const QString what = colon >= 0 ? engine.mid(colon + 1).trimmed() : QString();
        if (engine.startsWith(QLatin1String("CHECK constraint failed")))
            return make(QString(what).remove(QLatin1Char(' ')), DbErrorKind::Width); // the constraint's own name
        if (engine.startsWith(QLatin1String("UNIQUE constraint failed")) ||
            engine.startsWith(QLatin1String("PRIMARY KEY")))
            return make(failures::duplicate(captionOf(what.split(QLatin1Char(',')).first())), DbErrorKind::Duplicate);
        if (engine.startsWith(QLatin1String("NOT NULL constraint failed")))
            return make(failures::empty(captionOf(what)), DbErrorKind::Other);
        return make(failures::refused(), DbErrorKind::Other);
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return make(failures::busy(), DbErrorKind::Busy);
    case SQLITE_READONLY:
    case SQLITE_PERM: return make(failures::readOnly(), DbErrorKind::ReadOnly);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: {
        const char* file = h ? sqlite3_db_filename(h, "main") : nullptr;
        const QString name = file && *file ? QFileInfo(QString::fromUtf8(file)).fileName() : QStringLiteral("ck.mdb");
        return make(failures::notADatabase(name), DbErrorKind::NotADatabase);
    }
    case SQLITE_FULL: return make(failures::diskFull(), DbErrorKind::DiskFull);
    case SQLITE_CANTOPEN: return make(QStringLiteral("无法打开数据库文件"), DbErrorKind::Other);
    case SQLITE_IOERR: return make(QStringLiteral("读写数据库文件时出错"), DbErrorKind::Other);
    default: return make(failures::failed(QString::number(rc)), DbErrorKind::Other);
    }
}

std::function<void(bool)>& busyHook() {
    static std::function<void(bool)> hook;
    return hook;
}

// Waits for the lock in short sleeps, telling the hook once that a wait began.
int onBusy(void* waiting, int attempt) {
    auto* flag = static_cast<bool*>(waiting);
    if (attempt == 0 && !*flag) {
        *flag = true;
        if (busyHook() && !waitsHidden())
            busyHook()(true);
    }
    const int slept = attempt < 10 ? attempt * 5 : 45 + (attempt - 10) * 50;
    if (slept >= busyWaitLimit())
        return 0;
    sqlite3_sleep(attempt < 10 ? 5 : 50);
    return 1;
}

FieldType mapDecl(const char* decl) {
    if (!decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    if (d.contains("INT"))
        return FieldType::Integer;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return FieldType::Text;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB"))
        return FieldType::Real;
    return FieldType::Unknown;
}

class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* h, bool& waiting, const QString& sql) : h_(h), waiting_(waiting), sql_(sql) {
        const QByteArray text = sql.toUtf8();
        const int prepared = sqlite3_prepare_v2(h, text.constData(), static_cast<int>(text.size()), &st_, nullptr);
        endWait(); // reading the schema may have waited for the lock too
        if (prepared != SQLITE_OK) {
            const int rc = sqlite3_errcode(h);
            DbError e = failure(h, rc, sql);
            sqlite3_finalize(st_);
            throw e;
        }
        const int n = sqlite3_column_count(st_);
        decl_.reserve(n);
        for (int i = 0; i < n; ++i)
            decl_.push_back(mapDecl(sqlite3_column_decltype(st_, i)));
    }
    ~SqliteStatement() override { sqlite3_finalize(st_); }

    void bind(int index, const Value& v) override {
        int rc = SQLITE_OK;
        // A date that is no date is stored as no value, never as an empty text.
        if (v.isNull() || (v.ifDateTime() && !v.ifDateTime()->isValid())) {
            rc = sqlite3_bind_null(st_, index);
        } else if (auto i = v.ifInt()) {
            rc = sqlite3_bind_int64(st_, index, *i);
        } else if (auto r = v.ifReal()) {
            rc = sqlite3_bind_double(st_, index, *r);
        } else {
            if (v.ifDateTime() && !dates::inRange(*v.ifDateTime()))
                throw dates::outOfRange(*v.ifDateTime(), sql_);
            const QByteArray t = v.ifDateTime() ? dates::toStorage(*v.ifDateTime()).toUtf8() : v.ifText()->toUtf8();
            rc = sqlite3_bind_text(st_, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw failure(h_, rc, sql_);
    }

    bool step() override {
        const int rc = sqlite3_step(st_);
        endWait();
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        DbError e = failure(h_, rc, sql_);
        sqlite3_reset(st_);
        throw e;
    }
    void reset() override {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }

    int columnCount() const override { return static_cast<int>(decl_.size()); }
    QString columnName(int col) const override { return QString::fromUtf8(sqlite3_column_name(st_, col)); }
    FieldType declaredType(int col) const override { return decl_[col]; }

    CellKind kind(int col) const override {
        switch (sqlite3_column_type(st_, col)) {
        case SQLITE_INTEGER: return CellKind::Integer;
        case SQLITE_FLOAT: return CellKind::Real;
        case SQLITE_NULL: return CellKind::Null;
        default: return CellKind::Text;
        }
    }
    qint64 int64(int col) const override { return sqlite3_column_int64(st_, col); }
    double real(int col) const override { return sqlite3_column_double(st_, col); }
    std::string_view utf8(int col) const override {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return {p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st_, col))};
    }
    QString sql() const override { return sql_; }

private:
    void endWait() {
        if (waiting_) {
            waiting_ = false;
            if (busyHook() && !waitsHidden())
                busyHook()(false);
        }
    }

    sqlite3* h_;
    bool& waiting_;
    sqlite3_stmt* st_ = nullptr;
    QString sql_;
    std::vector<FieldType> decl_;
};

QString localFile(const QString& path) {
    return path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
}

class SqliteConnection : public Connection {
public:
    // `wait`: a statement that meets another connection's lock waits for it
    // (up to the busy limit); without it, it fails at once.
    SqliteConnection(const QString& path, bool create, bool wait = true) : path_(path) {
        // A "file:" URI may ask for a read-only open ("?mode=ro").
        const bool uri = path.startsWith(QLatin1String("file:"));
        const QString file = localFile(path);
        if (!create && !QFile::exists(file))
            throw DbError(QStringLiteral("数据库文件 %1 不存在").arg(file));
        if (!create && !uri && folderReadOnly(file)) {
            openForReading(file);
        } else {
            const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | (create ? SQLITE_OPEN_CREATE : 0);
            open(path, flags);
        }
        sqlite3_extended_result_codes(h_, 0);
        // A second desk on the same file waits for the write lock instead of failing.
        if (wait)
            sqlite3_busy_handler(h_, onBusy, &waiting_);
    }
    ~SqliteConnection() override { sqlite3_close_v2(h_); }

    bool isOpen() const override { return h_ != nullptr; }
    QString fileName() const override { return path_; }
    const Dialect& dialect() const override { return sqliteDialect(); }
    std::unique_ptr<Statement> prepare(const QString& sql) override {
        return std::make_unique<SqliteStatement>(h_, waiting_, sql);
    }
    qint64 lastInsertId() const override { return sqlite3_last_insert_rowid(h_); }
    int changes() const override { return sqlite3_changes(h_); }
    // IMMEDIATE: a writer takes the write lock up front, so two instances queue
    // (busy timeout) instead of failing half-way.
    void begin() override { exec(QStringLiteral("BEGIN IMMEDIATE")); }
    void commit() override { exec(QStringLiteral("COMMIT")); }
    void rollback() override {
        if (!sqlite3_get_autocommit(h_))
            exec(QStringLiteral("ROLLBACK"));
    }
    bool inTransaction() const override { return !sqlite3_get_autocommit(h_); }
    bool isReadOnly() const override { return sqlite3_db_readonly(h_, "main") == 1; }
    QString sameValue(const QString& column, bool text) const override {
        return column + (text ? QStringLiteral(" IS ? COLLATE BINARY") : QStringLiteral(" IS ?"));
    }
    QString groupingKey(const QString& column) const override { return column; }
    // The keys found first: SQLite then reads the rows in key order, which is
    // the order of the file.
    QString inStoredOrder(const QString& table, const QString& key, const QString& condition) const override {
        return QStringLiteral("%2 in (select %2 from %1 where %3)").arg(table, key, condition);
    }
    // Every write transaction holds the file's one write lock from its start.
    void serialize(const QString&) override {}
    std::function<std::unique_ptr<Connection>()> reopener() const override {
        const QString path = path_;
        if (path.isEmpty() || path == QLatin1String(":memory:") || path.contains(QLatin1String("mode=memory")))
            return {};
        return [path] { return openSqlite(path); };
    }
    std::function<void()> interrupter() override {
        sqlite3* h = h_;
        return [h] { sqlite3_interrupt(h); };
    }

    sqlite3* handle() const { return h_; }

private:
    void open(const QString& name, int flags) {
        if (sqlite3_open_v2(name.toUtf8().constData(), &h_, flags, nullptr) != SQLITE_OK) {
            const QString engine = h_ ? errText(h_) : QStringLiteral("out of memory");
            sqlite3_close(h_);
            h_ = nullptr;
            throw DbError(QStringLiteral("无法打开数据库文件 %1").arg(path_), {}, DbErrorKind::Other, engine);
        }
    }

    // Every write, and a first read of a file in write-ahead mode, makes a
    // file beside the database; in a folder that cannot be written the file
    // is opened for reading only, as a read-only file is. Without the log's
    // index beside it the file is read as it stands (immutable), which holds
    // while no log is there: nobody writes it in this folder.
    void openForReading(const QString& file) {
        const QString base = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
        open(base + QStringLiteral("?mode=ro"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        if (sqlite3_exec(h_, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK ||
            QFile::exists(file + QStringLiteral("-wal")))
            return;
        sqlite3_close(h_);
        h_ = nullptr;
        open(base + QStringLiteral("?mode=ro&immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }

    sqlite3* h_ = nullptr;
    QString path_;
    bool waiting_ = false;
};

} // namespace

bool folderReadOnly(const QString& path) {
    // A server's address is no file.
    if (path.isEmpty() || (path.contains(QLatin1String("://")) && !path.startsWith(QLatin1String("file:"))))
        return false;
    const QString folder = QFileInfo(localFile(path)).absolutePath();
    return ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
}

std::unique_ptr<Connection> openSqlite(const QString& path, bool create) {
    return std::make_unique<SqliteConnection>(path, create);
}

void setBusyHook(std::function<void(bool waiting)> hook) { busyHook() = std::move(hook); }

namespace {

sqlite3* handleOf(const Connection& c) {
    const auto* s = dynamic_cast<const SqliteConnection*>(&c);
    if (!s || !s->handle())
        throw DbError(QStringLiteral("只有数据库文件才能这样复制"));
    return s->handle();
}

// Runs a statement that needs no busy wait and returns nothing, as the engine has it.
void run(sqlite3* h, const char* sql) {
    if (const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        throw failure(h, rc, QString::fromLatin1(sql));
}

} // namespace

QString databaseFile(const Connection& conn) {
    const auto* s = dynamic_cast<const SqliteConnection*>(&conn);
    if (!s || !s->handle())
        return {};
    const char* file = sqlite3_db_filename(s->handle(), "main");
    return file ? QString::fromUtf8(file) : QString();
}

bool copyDatabase(Connection& from, Connection& to, const CopyProgress& progress) {
    sqlite3* src = handleOf(from);
    sqlite3* dst = handleOf(to);
    // A deferred transaction that has read takes no lock that writers wait
    // for: in write-ahead-log mode it only pins the state this copy sees.
    const bool ownRead = sqlite3_get_autocommit(src) != 0;
    if (ownRead)
        run(src, "BEGIN DEFERRED");
    const auto endRead = [&] {
        if (ownRead && !sqlite3_get_autocommit(src))
            sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
    };
    sqlite3_backup* b = nullptr;
    int rc = SQLITE_OK;
    bool stopped = false;
    try {
        // The read transaction starts with this read; the page count sizes the
        // steps so that progress moves about a hundred times on a large file.
        const qint64 pages = from.scalar(QStringLiteral("PRAGMA page_count")).toInt();
        const int step = static_cast<int>(std::max<qint64>(64, pages / 100));
        b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b)
            throw failure(dst, sqlite3_errcode(dst), QStringLiteral("backup"));
        int waited = 0;
        for (;;) {
            rc = sqlite3_backup_step(b, step);
            if (rc == SQLITE_DONE)
                break;
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (waited >= busyWaitLimit())
                    break;
                sqlite3_sleep(10);
                waited += 10;
                continue;
            }
            if (rc != SQLITE_OK)
                break;
            const qint64 total = sqlite3_backup_pagecount(b);
            if (progress && !progress(total - sqlite3_backup_remaining(b), total)) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        if (b)
            sqlite3_backup_finish(b);
        endRead();
        throw;
    }
    const qint64 total = sqlite3_backup_pagecount(b);
    const int finished = sqlite3_backup_finish(b);
    endRead();
    if (stopped)
        return false;
    if (rc != SQLITE_DONE)
        throw failure(dst, finished != SQLITE_OK ? finished : rc, QStringLiteral("backup"));
    if (progress)
        progress(total, total);
    return true;
}

bool checkDatabase(Connection& conn, QStringList& problems, const CopyProgress& progress) {
    sqlite3* h = handleOf(conn);
    struct Tick {
        const CopyProgress& progress;
        bool stopped = false;
    } tick{progress};
    if (progress) {
        // Every so many engine steps; a long check stays answerable.
        sqlite3_progress_handler(
            h, 20000,
            [](void* p) {
                auto* t = static_cast<Tick*>(p);
                t->stopped = t->stopped || !t->progress(0, 0);
                return t->stopped ? 1 : 0;
            },
            &tick);
    }
    problems.clear();
    try {
        for (auto st = conn.prepare(QStringLiteral("PRAGMA integrity_check")); st->step();)
            problems << st->value(0).toString();
    } catch (const DbError&) {
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
        if (tick.stopped)
            return false;
        throw;
    }
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    if (problems == QStringList{QStringLiteral("ok")})
        problems.clear();
    return true;
}

std::unique_ptr<Connection> openSqliteAlone(const QString& path) {
    auto c = std::make_unique<SqliteConnection>(path, false, false);
    // Every connection to a file in write-ahead-log mode (the program keeps its
    // file so) holds a shared lock on it while it is open, so an exclusive lock
    // is only had when no other connection exists. Exclusive locking mode keeps
    // it after the transaction, until this connection closes.
    run(c->handle(), "PRAGMA locking_mode = EXCLUSIVE");
    run(c->handle(), "BEGIN EXCLUSIVE");
    run(c->handle(), "COMMIT");
    return c;
}

} // namespace db
