// The PostgreSQL engine behind db::Connection; the only file that includes libpq-fe.h.
//
// The connection is non-blocking: every wait for the server is a wait for its
// socket in short slices, so that the program can show that it waits, the
// user can stop the wait, and no wait outlasts the limit.
#include "db/postgres.h"

#include "core/schema.h"
#include "db/dates.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unordered_map>

namespace db {

namespace {

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct ConnFree {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Handle = std::unique_ptr<PGconn, ConnFree>;

struct OptionsFree {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// Type numbers of the built-in types the program reads (pg_type.oid).
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

CellKind kindOf(Oid t) {
    switch (t) {
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid: return CellKind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric: return CellKind::Real;
    default: return CellKind::Text;
    }
}

FieldType fieldOf(Oid t) {
    switch (kindOf(t)) {
    case CellKind::Integer: return FieldType::Integer;
    case CellKind::Real: return FieldType::Real;
    default: break;
    }
    if (t == kDate || t == kTimestamp || t == kTimestampTz)
        return FieldType::DateTime;
    return FieldType::Text; // text, citext and the rest arrive as text
}

QString describeServer(const char* host, const char* port, const char* dbname) {
    QString h = host && *host ? QString::fromUtf8(host) : QStringLiteral("localhost");
    QString s = h;
    if (port && *port && std::strcmp(port, "5432") != 0)
        s += QLatin1Char(':') + QString::fromUtf8(port);
    if (dbname && *dbname)
        s += QLatin1Char('/') + QString::fromUtf8(dbname);
    return s;
}

QString captionOf(const QString& table, const QString& column) {
    if (const core::schema::Column* c = core::schema::column(table, column))
        return c->text();
    return column;
}

// The caption of the first column of a unique index or key, by its name.
QString uniqueCaption(const QString& constraint, const QString& table, const QString& detail) {
    for (const core::schema::Index& ix : core::schema::indexes()) {
        if (constraint == QLatin1String(ix.name))
            return captionOf(QString::fromLatin1(ix.table),
                             QString::fromLatin1(ix.columns).split(QLatin1Char(',')).first().trimmed());
    }
    // "Key (xh)=(X-1) already exists."
    static const QRegularExpression key(QStringLiteral("\\(([^,)]+)"));
    const auto m = key.match(detail);
    return m.hasMatch() ? captionOf(table, m.captured(1).trimmed().remove(QLatin1Char('"'))) : constraint;
}

// --- URIs and their passwords ---------------------------------------------

const QRegularExpression& schemePattern() {
    static const QRegularExpression s(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return s;
}

// A text with its passwords taken out, and the passwords as written and decoded.
struct Cleaned {
    QString text;
    QStringList passwords;
};

Cleaned clean(const QString& text) {
    Cleaned c{text, {}};
    const auto found = [&](const QString& raw) {
        if (raw.isEmpty())
            return;
        c.passwords << raw;
        const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
        if (decoded != raw)
            c.passwords << decoded;
    };
    const auto scheme = schemePattern().match(text);
    if (!scheme.hasMatch()) {
        // A key=value connection string.
        static const QRegularExpression pair(QStringLiteral("\\bpassword\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|\\S*)\\s*"));
        for (auto it = pair.globalMatch(text); it.hasNext();)
            found(it.next().captured(1));
        c.text.remove(pair);
        return c;
    }
    // libpq's rule: the credentials end at the first "@" before any "/".
    const qsizetype start = scheme.capturedEnd();
    qsizetype at = -1;
    for (qsizetype i = start; i < text.size() && text[i] != QLatin1Char('/'); ++i) {
        if (text[i] == QLatin1Char('@')) {
            at = i;
            break;
        }
    }
    const qsizetype query = text.indexOf(QLatin1Char('?'), at >= 0 ? at : start);
    QString head = query < 0 ? text : text.left(query);
    if (at >= 0) {
        const qsizetype colon = head.indexOf(QLatin1Char(':'), start);
        if (colon >= 0 && colon < at) {
            found(head.mid(colon + 1, at - colon - 1));
            head.remove(colon, at - colon);
        }
    }
    c.text = head;
    if (query >= 0) {
        QStringList kept;
        for (const QString& item : text.mid(query + 1).split(QLatin1Char('&'))) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            const QString key = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8()).trimmed();
            if (key == QLatin1String("password"))
                found(eq < 0 ? QString() : item.mid(eq + 1));
            else
                kept << item;
        }
        if (!kept.isEmpty())
            c.text += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    }
    return c;
}

// libpq's own words with the URI's password taken out, for the log.
QString scrubbed(QString engine, const QString& uri) {
    const Cleaned c = clean(uri);
    engine.replace(uri, c.text);
    for (const QString& p : c.passwords)
        engine.replace(p, QStringLiteral("***"));
    return engine.trimmed();
}

// libpq's words for a fault of a URI, as the user reads them.
QString explained(const QString& engine) {
    struct Rule {
        const char* pattern;
        const char* text; // %1, %2: the pattern's captures
    };
    static const Rule rules[] = {
        {"^invalid URI query parameter: \"(.*)\"", "没有名为 %1 的参数"},
        {"key/value separator \"=\" in URI query parameter: \"(.*)\"", "参数 %1 应写作“名称=值”"},
        {"percent-encoded", "% 后应为两位十六进制数字，且不能是 %00"},
        {"IPv6", "IPv6 地址应写在一对方括号“[ ]”中"},
        {"^unexpected character \"(.*)\" at position (\\d+)", "第 %2 个字符“%1”处应为“:”或“/”"},
        {"^invalid port number: \"(.*)\"", "端口 %1 无效"},
        {"^invalid integer value \"(.*)\" for connection option \"port\"", "端口 %1 无效"},
        {"^invalid integer value \"(.*)\" for connection option \"(.*)\"", "参数 %2 的值 %1 应为整数"},
        {"^invalid (\\S+) value: \"(.*)\"", "参数 %1 的值 %2 无效"},
        {"^could not match", "主机、地址和端口的个数不一致"},
    };
    for (const Rule& r : rules) {
        const QRegularExpression re(QString::fromUtf8(r.pattern));
        if (const auto m = re.match(engine); m.hasMatch()) {
            QString text = QString::fromUtf8(r.text);
            for (int i = 1; i <= m.lastCapturedIndex(); ++i)
                text.replace(QStringLiteral("%%1").arg(i), m.captured(i));
            return text;
        }
    }
    return QStringLiteral("写法不对");
}

QString faultText(const QString& uri, const QString& why) {
    return QStringLiteral("数据库连接 URI %1 有误：%2").arg(clean(uri).text, why);
}

// The URI's own fault, and libpq's words for it (for the log); empty when it can be read.
QString parseFault(const QString& uri, QString* engine) {
    if (!uri.startsWith(QLatin1String("postgresql://")) && !uri.startsWith(QLatin1String("postgres://")))
        return faultText(uri, QStringLiteral("应以 postgresql:// 或 postgres:// 开头"));
    char* error = nullptr;
    const Options options(PQconninfoParse(uri.toUtf8().constData(), &error));
    const QString words = scrubbed(QString::fromUtf8(error ? error : ""), uri);
    PQfreemem(error);
    if (options)
        return {};
    if (engine)
        *engine = words;
    return faultText(uri, explained(words));
}

// --- statements ---------------------------------------------------------------

// "?" marks as the server's numbered "$1", "$2", ..., outside quotes and comments.
QByteArray numbered(const QString& sql, int& count) {
    QString out;
    out.reserve(sql.size() + 16);
    count = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? sql.size() : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (ch == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (ch == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++count);
        } else {
            out += ch;
        }
    }
    return out.toUtf8();
}

QString firstWord(const QString& sql) {
    static const QRegularExpression word(QStringLiteral("^\\s*\\(*\\s*([A-Za-z]+)"));
    return word.match(sql).captured(1).toLower();
}

// What a statement may leave behind when the connection ends before its answer.
enum class Sort {
    Read,   // nothing to keep or lose: a query, a setting, transaction control but COMMIT
    Write,  // a change, final at once outside a transaction
    Commit, // makes a transaction's changes final
};

Sort sortOf(const QString& sql) {
    const QString w = firstWord(sql);
    if (w == QLatin1String("commit") || w == QLatin1String("end"))
        return Sort::Commit;
    static const QStringList reads = {
        QStringLiteral("select"),  QStringLiteral("values"),   QStringLiteral("show"),      QStringLiteral("explain"),
        QStringLiteral("set"),     QStringLiteral("begin"),    QStringLiteral("start"),     QStringLiteral("savepoint"),
        QStringLiteral("release"), QStringLiteral("rollback"), QStringLiteral("deallocate")};
    return reads.contains(w) ? Sort::Read : Sort::Write;
}

// The key column of the table an INSERT names, when the server assigns it:
// the statement returns it, so the key is known without another round trip.
QString insertedKey(const QString& sql) {
    static const QRegularExpression insert(QStringLiteral("^\\s*insert\\s+into\\s+\"?([A-Za-z_]+)\"?"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = insert.match(sql);
    if (!m.hasMatch() || sql.contains(QLatin1String("returning"), Qt::CaseInsensitive))
        return {};
    if (const core::schema::Table* t = core::schema::table(m.captured(1))) {
        for (const core::schema::Column& c : t->columns)
            if (c.kind == core::schema::Kind::Key)
                return QString::fromLatin1(c.name);
    }
    return {};
}

// A statement the server holds prepared, with the description of its result.
struct Prepared {
    std::string name; // empty: run as plain text (transaction control, DDL)
    QByteArray text;
    int params = 0;
    bool returnsKey = false;
    Sort sort = Sort::Read;
    int session = 0; // the connection it was prepared on
    std::vector<QString> names;
    std::vector<Oid> types;
    std::vector<FieldType> fields;
};

// --- waiting ------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// One wait for the server as the desk sees it: the watcher is told while it
// lasts, and it knows how long it has lasted.
class Waiting {
public:
    Waiting() : start_(Clock::now()) {}
    ~Waiting() {
        if (ticked_)
            if (WaitWatcher* w = waitWatcher())
                w->done();
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    int waited() const {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
    }
    // True once the user asked to stop waiting.
    bool stopAsked() const { return stop_; }

    // Waits a slice at most for the socket; true when it is ready.
    bool poll(int socket, short events) {
        pollfd p{socket, events, 0};
        const int ready = socket < 0 ? 1 : ::poll(&p, 1, kSliceMs);
        if (const int w = waited(); w >= kSliceMs) {
            if (WaitWatcher* watcher = waitWatcher()) {
                ticked_ = true;
                stop_ = watcher->tick(w) || stop_;
            }
        }
        return ready > 0;
    }

private:
    static constexpr int kSliceMs = 50;
    Clock::time_point start_;
    bool ticked_ = false;
    bool stop_ = false;
};

// Sets a flag while a scope lasts.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

// --- the connection -----------------------------------------------------------

class PgStatement;

class PgConnection : public Connection {
public:
    explicit PgConnection(const QString& uri) : uri_(uri) { connect(); }
    ~PgConnection() override;

    // It connects again by itself when it must.
    bool isOpen() const override { return true; }
    QString fileName() const override { return server_; }
    std::unique_ptr<Statement> prepare(const QString& sql) override;
    qint64 lastInsertId() const override { return lastId_; }
    int changes() const override { return changes_; }

    void begin() override { run("BEGIN"); }
    void commit() override {
        if (lostInTx_)
            throw DbError(lostText_, QStringLiteral("COMMIT"), DbErrorKind::Lost);
        run("COMMIT");
    }
    void rollback() override {
        if (lostInTx_) {
            lostInTx_ = false; // the server rolled it back when the connection ended
            return;
        }
        if (!inTransaction())
            return;
        try {
            run("ROLLBACK");
        } catch (const DbError&) {
            if (h_)
                throw;
            lostInTx_ = false; // ended on the way: rolled back all the same
        }
    }
    bool inTransaction() const override {
        if (lostInTx_)
            return true;
        if (!h_)
            return false;
        const PGTransactionStatusType s = PQtransactionStatus(h_.get());
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }
    bool isReadOnly() const override { return readOnly_; }
    QString sameValue(const QString& column, bool text) const override {
        // citext compares without letter case: the texts as texts compare exactly.
        return text ? column + QStringLiteral("::text IS NOT DISTINCT FROM ?::text")
                    : column + QStringLiteral(" IS NOT DISTINCT FROM ?");
    }
    // Plain text groups by its bytes; citext would fold every value first.
    QString groupingKey(const QString& column) const override { return column + QStringLiteral("::text"); }
    // A bitmap scan reads what an index finds in the order of the table already.
    QString inStoredOrder(const QString&, const QString&, const QString& condition) const override { return condition; }
    void serialize(const QString& what) override {
        exec(QStringLiteral("select pg_advisory_xact_lock(hashtextextended(?, 0))"), {what});
    }

    // For the statements.
    PGconn* handle() const { return h_.get(); }
    int session() const { return session_; }
    // A statement is about to go to the server: the one still receiving its
    // rows takes the rest of them first, and a connection that ended is made
    // again (unless it ended inside a transaction).
    void open(const QString& sql, Sort sort);
    // Prepares a statement again on a connection made after it was prepared.
    void prepared(Prepared& p);
    // Waits for the next result of what was sent (null at the end).
    Result next();
    // Waits for every result of what was sent; throws the first error.
    Result finish(const QString& sql);
    void setActive(PgStatement* s) { active_ = s; }
    void forget(PgStatement* s) {
        if (active_ == s)
            active_ = nullptr;
    }
    void setChanges(int n) { changes_ = n; }
    void setLastId(qint64 id) { lastId_ = id; }
    // The failure as the user reads it; a connection that ended is let go.
    DbError error(const PGresult* r, const QString& sql);
    [[noreturn]] void fail(const PGresult* r, const QString& sql) { throw error(r, sql); }
    // A statement whose connection ended under it.
    DbError cutOff(const QString& sql) const {
        return DbError(QStringLiteral("与数据库服务器 %1 的连接已断开，这次操作没有完成").arg(server_), sql,
                       DbErrorKind::Lost);
    }
    // True when the connection ended.
    bool ended() const { return !h_ || PQstatus(h_.get()) != CONNECTION_OK; }
    Result query(const char* sql);

private:
    // Why the statement on its way was cancelled, if it was.
    enum class Stopped { No, Limit, User };
    // The statement on its way to the server.
    struct Call {
        QString sql;
        bool inTransaction = false;
        Sort sort = Sort::Read;
        // Its changes may be final although its answer never came.
        bool mayCommit() const { return sort == Sort::Commit || (!inTransaction && sort == Sort::Write); }
    };

    // again: the connection before it ended, which a failure says first.
    void connect(bool again = false);
    void run(const char* sql) {
        open(QString::fromLatin1(sql), sortOf(QString::fromLatin1(sql)));
        query(sql);
    }
    void settle();
    bool alive();
    void await();
    void cancel();
    void drop();
    QString stoppedHead() const;
    // Preparing a statement changes nothing: a wait the user stopped while
    // it was prepared ends there, instead of running it.
    void stopIfAsked(const QString& sql) const {
        if (stopped_ == Stopped::User)
            throw DbError(stoppedHead() + QStringLiteral("，这次操作已取消"), sql, DbErrorKind::Cancelled);
    }
    DbError lost(const QString& head, bool surelyUndone, const QString& engine);
    std::shared_ptr<Prepared> describe(const QString& sql);

    QString uri_;
    Handle h_;
    QString server_;
    bool readOnly_ = false;
    int changes_ = 0;
    qint64 lastId_ = 0;
    PgStatement* active_ = nullptr;
    // Statements prepared on the server, by their text: a window that runs
    // the same statement again does not prepare it again.
    std::unordered_map<QString, std::shared_ptr<Prepared>> prepared_;
    int named_ = 0;
    int session_ = 0;       // counts the connections that ended
    bool lostInTx_ = false; // ended inside a transaction that is not rolled back yet
    QString lostText_;
    Call call_;
    Stopped stopped_ = Stopped::No;
    bool waiting_ = false;
};

class PgStatement : public Statement {
public:
    PgStatement(PgConnection& conn, std::shared_ptr<Prepared> p, const QString& sql)
        : conn_(conn), p_(std::move(p)), sql_(sql), values_(p_->params), nulls_(p_->params, true) {}
    ~PgStatement() override {
        discard();
        conn_.forget(this);
    }

    void bind(int index, const Value& v) override {
        if (index < 1 || index > p_->params)
            throw DbError(QStringLiteral("数据库操作失败（参数 %1 超出范围）").arg(index), sql_);
        // The server's texts end at a NUL and its dates reach further than the
        // file's: refused here rather than cut or stored as another value.
        if (const QDateTime* d = v.ifDateTime(); d && d->isValid() && !dates::inRange(*d))
            throw dates::outOfRange(*d, sql_);
        if (const QString* t = v.ifText(); t && t->contains(QChar(0)))
            throw DbError(QStringLiteral("文本不能包含空字符！"), sql_, DbErrorKind::Width);
        std::string& out = values_[index - 1];
        const bool null = v.isNull() || (v.ifDateTime() && !v.ifDateTime()->isValid());
        nulls_[index - 1] = null;
        if (null)
            out.clear();
        else if (auto i = v.ifInt())
            out = std::to_string(*i);
        else if (auto r = v.ifReal())
            out = QString::number(*r, 'g', 17).toStdString();
        else if (auto d = v.ifDateTime())
            out = dates::toStorage(*d).toStdString();
        else
            out = v.ifText()->toStdString();
    }

    bool step() override {
        switch (state_) {
        case State::Ready: return start();
        case State::Streaming: return receive();
        case State::Buffered: return nextBuffered();
        case State::Done: return false;
        }
        return false;
    }
    void reset() override {
        discard();
        conn_.forget(this);
        row_.reset();
        buffered_.clear();
        failure_.reset();
        state_ = State::Ready;
        std::fill(nulls_.begin(), nulls_.end(), true);
    }

    int columnCount() const override { return static_cast<int>(p_->names.size()); }
    QString columnName(int col) const override { return p_->names[col]; }
    FieldType declaredType(int col) const override { return p_->fields[col]; }

    CellKind kind(int col) const override {
        if (PQgetisnull(row_.get(), 0, col))
            return CellKind::Null;
        return kindOf(p_->types[col]);
    }
    qint64 int64(int col) const override {
        const char* v = PQgetvalue(row_.get(), 0, col);
        qint64 n = 0;
        std::from_chars(v, v + PQgetlength(row_.get(), 0, col), n);
        return n;
    }
    double real(int col) const override { return std::strtod(PQgetvalue(row_.get(), 0, col), nullptr); }
    std::string_view utf8(int col) const override {
        return {PQgetvalue(row_.get(), 0, col), static_cast<size_t>(PQgetlength(row_.get(), 0, col))};
    }
    QString sql() const override { return sql_; }

    // Takes every remaining row off the connection, so it is free for another
    // statement; a failure is kept for the end of the rows.
    void buffer() {
        conn_.forget(this);
        state_ = State::Buffered;
        Result error;
        try {
            while (Result r = conn_.next()) {
                if (PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE)
                    buffered_.push_back(std::move(r));
                else if (PQresultStatus(r.get()) != PGRES_TUPLES_OK && !error)
                    error = std::move(r);
            }
            if (error || conn_.ended())
                failure_ = conn_.error(error.get(), sql_);
        } catch (const DbError& e) {
            failure_ = e;
        }
    }

private:
    enum class State { Ready, Streaming, Buffered, Done };

    std::vector<const char*> values() const {
        std::vector<const char*> v(values_.size());
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = nulls_[i] ? nullptr : values_[i].c_str();
        return v;
    }

    bool start() {
        conn_.open(sql_, p_->sort);
        if (p_->name.empty()) {
            state_ = State::Done;
            conn_.query(p_->text.constData());
            return false;
        }
        conn_.prepared(*p_);
        PGconn* h = conn_.handle();
        const auto v = values();
        if (!PQsendQueryPrepared(h, p_->name.c_str(), p_->params, v.data(), nullptr, nullptr, 0))
            conn_.fail(nullptr, sql_);
        if (p_->returnsKey || p_->names.empty()) {
            // Writes report what they changed.
            state_ = State::Done;
            const Result r = conn_.finish(sql_);
            conn_.setChanges(std::atoi(PQcmdTuples(r.get())));
            if (p_->returnsKey && PQntuples(r.get()) > 0)
                conn_.setLastId(std::atoll(PQgetvalue(r.get(), PQntuples(r.get()) - 1, 0)));
            return false;
        }
        // Rows arrive one at a time, so a long list is never held twice.
        PQsetSingleRowMode(h);
        state_ = State::Streaming;
        session_ = conn_.session();
        conn_.setActive(this);
        return receive();
    }

    bool receive() {
        if (session_ != conn_.session()) {
            finished();
            throw conn_.cutOff(sql_);
        }
        Result r;
        try {
            r = conn_.next();
        } catch (...) {
            finished();
            throw;
        }
        if (r && PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) {
            row_ = std::move(r);
            return true;
        }
        Result error;
        if (r && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            error = std::move(r);
        drain(error);
        finished();
        if (error || conn_.ended())
            conn_.fail(error.get(), sql_);
        return false;
    }

    bool nextBuffered() {
        if (!buffered_.empty()) {
            row_ = std::move(buffered_.front());
            buffered_.pop_front();
            return true;
        }
        row_.reset();
        state_ = State::Done;
        if (failure_) {
            const DbError e = *failure_;
            failure_.reset();
            throw e;
        }
        return false;
    }

    void finished() {
        row_.reset();
        conn_.forget(this);
        state_ = State::Done;
    }

    // Reads off what the server still sends for this statement, keeping its first error.
    void drain(Result& error) {
        if (session_ != conn_.session())
            return;
        try {
            while (Result r = conn_.next()) {
                const ExecStatusType s = PQresultStatus(r.get());
                if (s != PGRES_SINGLE_TUPLE && s != PGRES_TUPLES_OK && !error)
                    error = std::move(r);
            }
        } catch (const DbError&) {
            // The connection was given up: nothing more comes.
        }
    }

    // Drops what the server still sends for a statement left before its end.
    void discard() {
        if (state_ != State::Streaming)
            return;
        Result ignored;
        drain(ignored);
        state_ = State::Done;
    }

    PgConnection& conn_;
    std::shared_ptr<Prepared> p_;
    QString sql_;
    std::vector<std::string> values_;
    std::vector<bool> nulls_;
    State state_ = State::Ready;
    int session_ = -1; // the connection its rows stream on
    Result row_;
    std::deque<Result> buffered_;
    std::optional<DbError> failure_;
};

PgConnection::~PgConnection() {
    if (active_)
        active_->buffer();
}

void PgConnection::settle() {
    if (active_)
        active_->buffer(); // clears active_
}

void PgConnection::connect(bool again) {
    QString engine;
    if (const QString fault = parseFault(uri_, &engine); !fault.isEmpty())
        throw DbError(fault, {}, DbErrorKind::Other, engine);
    const QByteArray u = uri_.toUtf8();
    // Defaults first, so that what the URI says wins: a server that stops
    // answering is noticed between statements (keepalives) and while data is
    // on its way to it (the user timeout).
    const char* keys[] = {"keepalives",       "keepalives_idle",           "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout",          "dbname",
                          "client_encoding",  "fallback_application_name", nullptr};
    const char* values[] = {"1", "30", "10", "3", "30000", u.constData(), "UTF8", "velmora", nullptr};
    Handle h(PQconnectStartParams(keys, values, 1));
    if (!h)
        throw DbError(QStringLiteral("无法连接数据库服务器 %1").arg(serverName(uri_)));
    const auto where = [&] { return describeServer(PQhost(h.get()), PQport(h.get()), PQdb(h.get())); };
    {
        // libpq's own connect would wait for a silent server as long as the
        // system lets it: this one waits in slices, as a statement does.
        const Raised busy(waiting_);
        Waiting wait;
        PostgresPollingStatusType polled = PGRES_POLLING_WRITING;
        while (PQstatus(h.get()) != CONNECTION_BAD && polled != PGRES_POLLING_OK && polled != PGRES_POLLING_FAILED) {
            const bool ready = wait.poll(PQsocket(h.get()), polled == PGRES_POLLING_READING ? POLLIN : POLLOUT);
            if (wait.stopAsked())
                throw DbError(QStringLiteral("已停止连接数据库服务器 %1").arg(where()), {}, DbErrorKind::Cancelled);
            if (ready)
                polled = PQconnectPoll(h.get());
            else if (wait.waited() >= busyWaitLimit())
                throw DbError(QStringLiteral("数据库服务器 %1 在 %2 秒内没有应答，请检查服务器是否已启动、网络是否通畅")
                                  .arg(where())
                                  .arg(busyWaitLimit() / 1000.0),
                              {}, DbErrorKind::Lost);
        }
    }
    const QString server = where();
    if (PQstatus(h.get()) != CONNECTION_OK) {
        const QString words = scrubbed(QString::fromUtf8(PQerrorMessage(h.get())), uri_);
        // Settings that libpq refuses before it connects are the URI's fault too.
        if (words.startsWith(QLatin1String("invalid ")) || words.startsWith(QLatin1String("could not match ")))
            throw DbError(faultText(uri_, explained(words)), {}, DbErrorKind::Other, words);
        const bool login = PQconnectionNeedsPassword(h.get()) ||
                           words.contains(QLatin1String("authentication"), Qt::CaseInsensitive) ||
                           words.contains(QLatin1String("pg_hba.conf")) || words.contains(QLatin1String("role \""));
        const bool noDatabase =
            words.contains(QLatin1String("database \"")) && words.contains(QLatin1String("does not exist"));
        const QString text =
            login ? QStringLiteral("数据库服务器 %1 拒绝了登录，请检查用户名和密码").arg(server)
            : noDatabase ? QStringLiteral("数据库服务器 %1 上没有这个数据库").arg(server)
            : again      ? QStringLiteral("与数据库服务器 %1 的连接已断开，重新连接也没有成功，"
                                               "请检查服务器是否已启动、网络是否通畅")
                          .arg(server)
                    : QStringLiteral("无法连接数据库服务器 %1，请检查服务器是否已启动、网络是否通畅").arg(server);
        throw DbError(text, {}, DbErrorKind::Other, words);
    }
    PQsetnonblocking(h.get(), 1);
    // The server's notices (an object that did not exist, ...) are no news for a desk.
    PQsetNoticeProcessor(
        h.get(), [](void*, const char*) {}, nullptr);
    h_ = std::move(h);
    server_ = server;
    call_ = Call{QStringLiteral("SET"), false, Sort::Read};
    stopped_ = Stopped::No;
    // A write waits for another desk's row lock as long as the file engine
    // waits for the file's lock; dates in the stored form.
    query(QStringLiteral("SET lock_timeout = '%1ms'; SET datestyle = 'ISO, YMD'; SET intervalstyle = 'iso_8601'")
              .arg(busyWaitLimit())
              .toLatin1()
              .constData());
    const Result ro = query("SHOW transaction_read_only");
    readOnly_ = PQntuples(ro.get()) == 1 && std::strcmp(PQgetvalue(ro.get(), 0, 0), "on") == 0;
}

void PgConnection::open(const QString& sql, Sort sort) {
    if (waiting_) // something ran while the program showed that it waits
        throw DbError(QStringLiteral("正在等待数据库服务器，请稍后再试"), sql, DbErrorKind::Busy);
    settle();
    const Call call{sql, inTransaction(), sort};
    if (lostInTx_)
        throw DbError(lostText_, sql, DbErrorKind::Lost);
    if (!h_) {
        connect();
    } else if (!alive()) {
        // It ended since the last statement: the server restarted, or the
        // network or a keepalive dropped it.
        call_ = call;
        const QString engine = QString::fromUtf8(PQerrorMessage(h_.get())).trimmed();
        if (call.inTransaction)
            throw lost(QStringLiteral("与数据库服务器 %1 的连接已断开").arg(server_), true, engine);
        drop();
        connect(true);
    }
    call_ = call;
    stopped_ = Stopped::No;
}

bool PgConnection::alive() {
    // Reads what the server sent since the last statement: nothing as a rule,
    // or its last words before it closed the connection.
    PGconn* h = h_.get();
    for (int i = 0; i < 8 && PQstatus(h) == CONNECTION_OK; ++i) {
        pollfd p{PQsocket(h), POLLIN, 0};
        if (p.fd < 0)
            return false;
        if (::poll(&p, 1, 0) <= 0)
            break;
        if (!PQconsumeInput(h))
            return false;
        PQisBusy(h); // parses it; a notice goes to the notice processor
    }
    return PQstatus(h) == CONNECTION_OK;
}

void PgConnection::prepared(Prepared& p) {
    if (p.name.empty() || p.session == session_)
        return;
    // Prepared on a connection that ended: the server has forgotten it.
    // Preparing changes nothing, whatever the statement will.
    const Sort sort = call_.sort;
    call_.sort = Sort::Read;
    if (!PQsendPrepare(h_.get(), p.name.c_str(), p.text.constData(), p.params, nullptr))
        fail(nullptr, call_.sql);
    finish(call_.sql);
    call_.sort = sort;
    p.session = session_;
    stopIfAsked(call_.sql);
}

Result PgConnection::query(const char* sql) {
    if (!PQsendQuery(h_.get(), sql))
        fail(nullptr, QString::fromUtf8(sql));
    return finish(QString::fromUtf8(sql));
}

Result PgConnection::next() {
    if (!h_)
        return {};
    await();
    return h_ ? Result(PQgetResult(h_.get())) : Result();
}

Result PgConnection::finish(const QString& sql) {
    Result kept;
    bool failed = false;
    while (Result r = next()) {
        const ExecStatusType s = PQresultStatus(r.get());
        const bool bad = s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK;
        if (!failed)
            kept = std::move(r);
        failed = failed || bad;
    }
    if (failed || ended())
        fail(failed ? kept.get() : nullptr, sql);
    return kept;
}

void PgConnection::await() {
    PGconn* h = h_.get();
    // An answer already read is handed over at once.
    int unsent = PQflush(h);
    if (unsent == 0 && !PQisBusy(h))
        return;
    const Raised busy(waiting_);
    Waiting wait;
    const int limit = busyWaitLimit();
    int leaveAt = -1;
    int cancelAgainAt = -1;
    constexpr int kCancelAgainMs = 100;
    for (;;) {
        if (unsent < 0 || PQsocket(h) < 0 || PQstatus(h) != CONNECTION_OK)
            return; // PQgetResult reports it
        if (wait.poll(PQsocket(h), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0))) && !PQconsumeInput(h))
            return;
        unsent = PQflush(h);
        if (unsent == 0 && !PQisBusy(h))
            return;
        const int waited = wait.waited();
        if (stopped_ == Stopped::No && (wait.stopAsked() || waited >= limit)) {
            stopped_ = wait.stopAsked() ? Stopped::User : Stopped::Limit;
            cancel();
            // A server that answers the cancel does so at once; one that
            // does not is given up after a little longer.
            leaveAt = waited + std::clamp(limit / 6, 200, 5000);
            cancelAgainAt = waited + kCancelAgainMs;
        } else if (leaveAt >= 0 && waited >= leaveAt) {
            throw lost(stoppedHead(), false, QStringLiteral("no answer, not even to the cancel request"));
        } else if (leaveAt >= 0 && waited >= cancelAgainAt) {
            // A cancel that came before the server began the statement is
            // lost on it: it is asked again.
            cancel();
            cancelAgainAt = waited + kCancelAgainMs;
        }
    }
}

void PgConnection::cancel() {
    // libpq's cancel connects to the server and waits for it: on a thread of
    // its own, so that a server that does not answer that either holds
    // nothing up.
    if (PGcancel* c = PQgetCancel(h_.get())) {
        std::thread([c] {
            char error[256];
            PQcancel(c, error, sizeof error);
            PQfreeCancel(c);
        }).detach();
    }
}

void PgConnection::drop() {
    if (active_)
        forget(active_);
    h_.reset();
    ++session_;
}

QString PgConnection::stoppedHead() const {
    if (stopped_ == Stopped::User)
        return QStringLiteral("已停止等待数据库服务器 %1").arg(server_);
    return QStringLiteral("数据库服务器 %1 在 %2 秒内没有应答").arg(server_).arg(busyWaitLimit() / 1000.0);
}

DbError PgConnection::lost(const QString& head, bool surelyUndone, const QString& engine) {
    QString text = head;
    if (!surelyUndone && call_.mayCommit())
        text += QStringLiteral("，无法确定这次修改是否已经保存，请重新查看数据");
    else if (call_.inTransaction || call_.sort != Sort::Read)
        text += QStringLiteral("，这次操作没有完成，其中的修改已由服务器撤销");
    else
        text += QStringLiteral("，这次操作没有完成");
    text += QStringLiteral("；下次操作时会自动重新连接");
    drop();
    // Until the transaction is rolled back, its further statements fail too:
    // on a new connection they would be written without the ones before.
    lostInTx_ = call_.inTransaction && call_.sort != Sort::Commit;
    lostText_ = text;
    return DbError(text, call_.sql, DbErrorKind::Lost, engine);
}

// The engine's failure as the user reads it, with the same sentences the file
// engine gives; the server's own words go to the log only.
DbError PgConnection::error(const PGresult* r, const QString& sql) {
    const auto field = [&](int code) {
        const char* v = r ? PQresultErrorField(r, code) : nullptr;
        return v ? QString::fromUtf8(v) : QString();
    };
    const char* words = r && *PQresultErrorMessage(r) ? PQresultErrorMessage(r) : h_ ? PQerrorMessage(h_.get()) : "";
    const QString engine = QString::fromUtf8(words).trimmed();
    const auto make = [&](const QString& text, DbErrorKind kind) { return DbError(text, sql, kind, engine); };
    const QString state = field(PG_DIAG_SQLSTATE);
    // Ended: the server's last words say why, and that what was on its way is undone.
    if (ended() || state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))) {
        if (stopped_ != Stopped::No)
            return lost(stoppedHead(), !state.isEmpty(), engine);
        return lost(QStringLiteral("与数据库服务器 %1 的连接已断开").arg(server_), !state.isEmpty(), engine);
    }
    if (state == QLatin1String("57014") && stopped_ != Stopped::No)
        return make(stoppedHead() + (call_.inTransaction || call_.sort != Sort::Read
                                         ? QStringLiteral("，这次操作已取消，其中的修改已由服务器撤销")
                                         : QStringLiteral("，这次操作已取消")),
                    DbErrorKind::Cancelled);
    if (state == QLatin1String("23514"))
        return make(field(PG_DIAG_CONSTRAINT_NAME).remove(QLatin1Char(' ')), DbErrorKind::Width);
    if (state == QLatin1String("23505"))
        return make(QStringLiteral("%1不能重复")
                        .arg(uniqueCaption(field(PG_DIAG_CONSTRAINT_NAME), field(PG_DIAG_TABLE_NAME),
                                           field(PG_DIAG_MESSAGE_DETAIL))),
                    DbErrorKind::Duplicate);
    if (state == QLatin1String("23502"))
        return make(QStringLiteral("%1不能为空").arg(captionOf(field(PG_DIAG_TABLE_NAME), field(PG_DIAG_COLUMN_NAME))),
                    DbErrorKind::Other);
    if (state.startsWith(QLatin1String("23")))
        return make(QStringLiteral("数据库拒绝了这项修改"), DbErrorKind::Other);
    // A row lock held past the wait, a deadlock, a serialization conflict.
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001") ||
        state == QLatin1String("57014"))
        return make(QStringLiteral("数据库正忙：其他操作员正在写入，请稍后再试"), DbErrorKind::Busy);
    if (state == QLatin1String("25006") || state == QLatin1String("42501"))
        return make(QStringLiteral("数据库文件只读，不能保存修改"), DbErrorKind::ReadOnly);
    if (state == QLatin1String("53100"))
        return make(QStringLiteral("磁盘已满，不能保存修改"), DbErrorKind::DiskFull);
    return make(QStringLiteral("数据库操作失败（错误代码 %1）").arg(state.isEmpty() ? QStringLiteral("?") : state),
                DbErrorKind::Other);
}

std::shared_ptr<Prepared> PgConnection::describe(const QString& sql) {
    if (auto it = prepared_.find(sql); it != prepared_.end())
        return it->second;
    auto p = std::make_shared<Prepared>();
    p->text = numbered(sql, p->params);
    p->sort = sortOf(sql);
    static const QStringList planned = {QStringLiteral("select"), QStringLiteral("with"),   QStringLiteral("insert"),
                                        QStringLiteral("update"), QStringLiteral("delete"), QStringLiteral("values"),
                                        QStringLiteral("explain")};
    if (!planned.contains(firstWord(sql))) {
        if (p->params > 0)
            throw DbError(QStringLiteral("数据库操作失败（语句不能带参数）"), sql);
        return p; // transaction control and table definitions run as they are
    }
    if (const QString key = insertedKey(sql); !key.isEmpty()) {
        p->text += " RETURNING \"" + key.toUtf8() + '"';
        p->returnsKey = true;
    }
    open(sql, Sort::Read);
    // Statements no longer used are let go when many piled up (built criteria).
    if (prepared_.size() >= 256) {
        for (auto it = prepared_.begin(); it != prepared_.end();) {
            if (it->second.use_count() > 1) {
                ++it;
                continue;
            }
            if (it->second->session == session_ && !it->second->name.empty()) {
                try {
                    query(("DEALLOCATE " + it->second->name).c_str());
                } catch (const DbError&) {
                    if (!h_)
                        throw;
                }
            }
            it = prepared_.erase(it);
        }
    }
    p->name = "v" + std::to_string(++named_);
    p->session = session_;
    if (!PQsendPrepare(h_.get(), p->name.c_str(), p->text.constData(), p->params, nullptr))
        fail(nullptr, sql);
    finish(sql);
    if (!PQsendDescribePrepared(h_.get(), p->name.c_str()))
        fail(nullptr, sql);
    const Result d = finish(sql);
    if (!p->returnsKey) {
        const int n = PQnfields(d.get());
        for (int i = 0; i < n; ++i) {
            p->names.push_back(QString::fromUtf8(PQfname(d.get(), i)));
            p->types.push_back(PQftype(d.get(), i));
            p->fields.push_back(fieldOf(PQftype(d.get(), i)));
        }
    }
    prepared_.emplace(sql, p);
    stopIfAsked(sql);
    return p;
}

std::unique_ptr<Statement> PgConnection::prepare(const QString& sql) {
    return std::make_unique<PgStatement>(*this, describe(sql), sql);
}

} // namespace

bool isServerUri(const QString& text) {
    return schemePattern().match(text).hasMatch() && !text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

std::unique_ptr<Connection> openPostgres(const QString& uri) { return std::make_unique<PgConnection>(uri); }

QString serverName(const QString& uri) {
    const Options opts(PQconninfoParse(uri.toUtf8().constData(), nullptr));
    if (!opts)
        return clean(uri).text;
    const char* host = nullptr;
    const char* port = nullptr;
    const char* dbname = nullptr;
    for (PQconninfoOption* o = opts.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        if (std::strcmp(o->keyword, "host") == 0)
            host = o->val;
        else if (std::strcmp(o->keyword, "port") == 0)
            port = o->val;
        else if (std::strcmp(o->keyword, "dbname") == 0)
            dbname = o->val;
    }
    return describeServer(host, port, dbname);
}

QString withoutPassword(const QString& text) {
    // Each URI in the text ("--copy=postgresql://..." too), or the text as a connection string.
    static const QRegularExpression uri(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://\\S*"));
    if (!uri.match(text).hasMatch())
        return clean(text).text;
    QString out;
    qsizetype last = 0;
    for (auto it = uri.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last) + clean(m.captured()).text;
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

bool hasPassword(const QString& uri) {
    const Cleaned c = clean(uri);
    return !c.passwords.isEmpty() || c.text != uri;
}

QString uriFault(const QString& uri) { return parseFault(uri, nullptr); }

} // namespace db
