// The old file is read in a process of its own (velmora-accessread): libmdb
// is a C reader that may crash on a damaged file, and a crash there must not
// end the program that asked. The reader hands the rows over a socket in
// frames of a type byte and a length; the program reading them trusts no
// length beyond a sane cap and grows its buffers as frames come.
#include "db/errors.h"
#include "files/access.h"
#include "files/accessimport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace files::access {

namespace {

// Frames from the reader.
constexpr char kTables = 'H';     // the file's tables and columns
constexpr char kRow = 'R';        // one row: the asked columns' values
constexpr char kUnreadable = 'U'; // a page or row that could not be read: where
constexpr char kTableEnd = 'E';   // the table is read: the rows sent
constexpr char kFailed = 'X';     // the reader refused: its sentence
// Frames to the reader.
constexpr char kReadTable = 'T'; // a table's number, then its columns' numbers
constexpr char kScanTable = 'S'; // the same, the table's pages found by looking at every page

// Values in a row frame.
enum : unsigned char { kNull, kInt, kText, kDate, kReal };

// No frame of a sound file comes near this: a row lives on one 4 KB page, the
// table list is a few KB. A larger length is damage or a confused reader.
constexpr quint32 kFrameCap = 16u << 20;
// Silence from the reader this long (it reads a page in microseconds) is a reader stuck in a loop.
constexpr int kSilenceLimitMs = 60'000;

QString readerPath;

// ---- the reader's side --------------------------------------------------------

class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}
    void begin(char type) {
        buf_.push_back(type);
        at_ = buf_.size();
        buf_.resize(buf_.size() + 4);
    }
    void end() {
        const auto length = static_cast<quint32>(buf_.size() - at_ - 4);
        std::memcpy(buf_.data() + at_, &length, 4);
        if (buf_.size() >= (1u << 16))
            flush();
    }
    void u8(unsigned char v) { buf_.push_back(static_cast<char>(v)); }
    void u32(quint32 v) { raw(&v, 4); }
    void i64(qint64 v) { raw(&v, 8); }
    void f64(double v) { raw(&v, 8); }
    void text(const QString& t) {
        u32(static_cast<quint32>(t.size()));
        raw(t.constData(), static_cast<size_t>(t.size()) * 2);
    }
    void flush() {
        size_t done = 0;
        while (done < buf_.size()) {
            const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(3); // the program that asked is gone
            done += static_cast<size_t>(n);
        }
        buf_.clear();
    }

private:
    void raw(const void* p, size_t n) { buf_.append(static_cast<const char*>(p), n); }
    int fd_;
    std::string buf_;
    size_t at_ = 0;
};

bool readFully(int fd, void* to, size_t n) {
    auto* p = static_cast<char*>(to);
    while (n > 0) {
        const ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

void sendValue(Writer& w, const db::Value& v) {
    if (v.isNull()) {
        w.u8(kNull);
    } else if (const qint64* i = v.ifInt()) {
        w.u8(kInt);
        w.i64(*i);
    } else if (const QString* t = v.ifText()) {
        w.u8(kText);
        w.text(*t);
    } else if (const QDateTime* d = v.ifDateTime()) {
        w.u8(kDate);
        w.i64(d->toMSecsSinceEpoch());
    } else {
        w.u8(kReal);
        w.f64(*v.ifReal());
    }
}

// ---- the program's side ----------------------------------------------------------

// A frame's payload, read with every length held to what is left of it.
class Frame {
public:
    Frame(const char* data, quint32 size) : p_(data), left_(size) {}
    bool u8(unsigned char& v) { return take(&v, 1); }
    bool u32(quint32& v) { return take(&v, 4); }
    bool i64(qint64& v) { return take(&v, 8); }
    bool f64(double& v) { return take(&v, 8); }
    bool text(QString& t) {
        quint32 n = 0;
        if (!u32(n) || n > left_ / 2)
            return false;
        t = QString(reinterpret_cast<const QChar*>(p_), static_cast<qsizetype>(n));
        p_ += n * 2;
        left_ -= n * 2;
        return true;
    }
    bool value(db::Value& v) {
        unsigned char tag = 0;
        if (!u8(tag))
            return false;
        switch (tag) {
        case kNull: v = db::Value(); return true;
        case kInt: {
            qint64 i = 0;
            if (!i64(i))
                return false;
            v = i;
            return true;
        }
        case kText: {
            QString t;
            if (!text(t))
                return false;
            v = std::move(t);
            return true;
        }
        case kDate: {
            qint64 ms = 0;
            if (!i64(ms))
                return false;
            v = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            return true;
        }
        case kReal: {
            double d = 0;
            if (!f64(d))
                return false;
            v = d;
            return true;
        }
        default: return false;
        }
    }
    bool done() const { return left_ == 0; }

private:
    bool take(void* to, quint32 n) {
        if (n > left_)
            return false;
        std::memcpy(to, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    const char* p_;
    quint32 left_;
};

// Where reading stopped, as the user is told it.
QString tableShown(const QString& table) {
    return table.isEmpty() ? QStringLiteral("数据表目录")
                           : QStringLiteral("数据表 %1（%2）").arg(table, tableCaption(table));
}

// The rows of the old file as the reader process hands them over.
class ReaderProcess : public Source {
public:
    explicit ReaderProcess(const QString& path) : path_(path) {
        const QString shown = QFileInfo(path).fileName();
        // Said here, without a reader, so that the sentences stay the same as ever.
        if (!QFile::exists(path))
            throw db::Error(QStringLiteral("文件 %1 不存在").arg(path));
        if (!isAccessFile(path))
            throw db::Error(QStringLiteral("%1 不是 Access 数据库文件").arg(path));
        start();
        tables_ = std::move(fresh_);
    }
    ~ReaderProcess() override { stop(); }

    const std::vector<Table>& tables() const override { return tables_; }

    bool scanPages(bool on) override {
        scan_ = on;
        return true;
    }

    void read(const Table& table, const std::vector<int>& columns,
              const std::function<void(const db::Value* values)>& row,
              const std::function<void(const QString& where)>& unreadable) override {
        // A reader that died in an earlier table: a new one for this table.
        if (pid_ <= 0) {
            start();
            if (!sameTables())
                throw stopped(table.name, QStringLiteral("旧文件在读取期间被改动"));
        }
        size_t index = tables_.size();
        for (size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i].name == table.name)
                index = i;
        if (index == tables_.size())
            throw db::Error(QStringLiteral("Access 数据库文件中没有数据表 %1").arg(table.name));
        std::string ask;
        ask.push_back(scan_ ? kScanTable : kReadTable);
        const auto put = [&](quint32 v) { ask.append(reinterpret_cast<const char*>(&v), 4); };
        put(static_cast<quint32>(index));
        put(static_cast<quint32>(columns.size()));
        for (int c : columns)
            put(static_cast<quint32>(c));
        if (!sendAll(ask))
            throw died(table.name);
        std::vector<db::Value> values(columns.size());
        qint64 rows = 0;
        for (;;) {
            char type = 0;
            Frame f = next(type, table.name);
            if (type == kRow) {
                for (db::Value& v : values)
                    if (!f.value(v))
                        throw garbled(table.name);
                if (!f.done())
                    throw garbled(table.name);
                ++rows;
                row(values.data());
            } else if (type == kUnreadable) {
                QString where;
                if (!f.text(where) || !f.done())
                    throw garbled(table.name);
                unreadable(where);
            } else if (type == kTableEnd) {
                qint64 sent = 0;
                if (!f.i64(sent) || !f.done() || sent != rows)
                    throw garbled(table.name);
                return;
            } else if (type == kFailed) {
                QString why;
                f.text(why);
                throw db::Error(why);
            } else {
                throw garbled(table.name);
            }
        }
    }

private:
    void start() {
        const QString program = readerProgram();
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            throw db::Error(QStringLiteral("无法启动读取 Access 文件的程序 %1").arg(program));
        // Room for a few hundred rows in flight: the reader reads on while the rows are written.
        const int room = 1 << 20;
        ::setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
        // libmdb's own warnings are not for the user; what matters comes back in frames.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const QByteArray exe = QFile::encodeName(program);
        const QByteArray file = QFile::encodeName(path_);
        char* argv[] = {const_cast<char*>(exe.constData()), const_cast<char*>(file.constData()), nullptr};
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, exe.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        if (failed != 0) {
            ::close(pair[0]);
            throw db::Error(QStringLiteral("无法启动读取 Access 文件的程序 %1：%2")
                                .arg(QDir::toNativeSeparators(program), QString::fromLocal8Bit(std::strerror(failed))));
        }
        pid_ = pid;
        fd_ = pair[0];
        buffer_.clear();
        at_ = 0;
        char type = 0;
        Frame f = next(type, {});
        if (type == kFailed) {
            QString why;
            f.text(why);
            stop();
            throw db::Error(why);
        }
        if (type != kTables)
            throw garbled({});
        fresh_.clear();
        quint32 count = 0;
        if (!f.u32(count))
            throw garbled({});
        for (quint32 i = 0; i < count; ++i) {
            Table t;
            quint32 columns = 0;
            if (!f.text(t.name) || !f.i64(t.rows) || !f.i64(t.lastKey) || !f.u32(columns))
                throw garbled({});
            for (quint32 c = 0; c < columns; ++c) {
                Column col;
                unsigned char type = 0;
                quint32 width = 0;
                if (!f.text(col.name) || !f.u8(type) || type > static_cast<unsigned char>(Type::Other) ||
                    !f.u32(width) || !f.text(col.typeName))
                    throw garbled({});
                col.type = static_cast<Type>(type);
                col.width = static_cast<int>(std::min<quint32>(width, 1u << 20));
                t.columns.push_back(std::move(col));
            }
            fresh_.push_back(std::move(t));
        }
        if (!f.done())
            throw garbled({});
    }

    bool sameTables() const {
        if (fresh_.size() != tables_.size())
            return false;
        for (size_t i = 0; i < tables_.size(); ++i)
            if (fresh_[i].name != tables_[i].name || fresh_[i].rows != tables_[i].rows ||
                fresh_[i].columns.size() != tables_[i].columns.size())
                return false;
        return true;
    }

    bool sendAll(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // At least `n` bytes in the buffer from `at_`; false at the end of the stream.
    bool fill(size_t n, const QString& table) {
        while (buffer_.size() - at_ < n) {
            if (at_ > 0 && at_ * 2 >= buffer_.size()) {
                buffer_.erase(0, at_);
                at_ = 0;
            }
            pollfd p{fd_, POLLIN, 0};
            int ready = 0;
            do
                ready = ::poll(&p, 1, kSilenceLimitMs);
            while (ready < 0 && errno == EINTR);
            if (ready == 0)
                throw stopped(table, QStringLiteral("读取程序 %1 秒没有读到任何内容").arg(kSilenceLimitMs / 1000));
            char chunk[1 << 16];
            ssize_t got = 0;
            do
                got = ::read(fd_, chunk, sizeof chunk);
            while (got < 0 && errno == EINTR);
            if (got <= 0)
                return false;
            buffer_.append(chunk, static_cast<size_t>(got));
        }
        return true;
    }

    // The next frame; a stream that ends is the reader's death.
    Frame next(char& type, const QString& table) {
        if (!fill(5, table))
            throw died(table);
        type = buffer_[at_];
        quint32 length = 0;
        std::memcpy(&length, buffer_.data() + at_ + 1, 4);
        if (length > kFrameCap)
            throw garbled(table);
        if (!fill(5 + static_cast<size_t>(length), table))
            throw died(table);
        const char* data = buffer_.data() + at_ + 5;
        at_ += 5 + length;
        return Frame(data, length);
    }

    // Ends the reader (if it still runs) and says how it ended.
    QString stop() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (pid_ <= 0)
            return {};
        int status = 0;
        // Closing its socket ends a reader waiting for a request; one busy or stuck is ended.
        for (int i = 0; i < 20; ++i) {
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno != EINTR)) {
                pid_ = 0;
                return howEnded(status);
            }
            ::usleep(1000);
        }
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        return howEnded(status);
    }

    static QString howEnded(int status) {
        if (WIFSIGNALED(status)) {
            const int sig = WTERMSIG(status);
            const char* name = sigabbrev_np(sig);
            return QStringLiteral("读取程序因信号 %1（SIG%2）而终止")
                .arg(sig)
                .arg(QString::fromLatin1(name ? name : "?"));
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            return QStringLiteral("读取程序以退出码 %1 终止").arg(WEXITSTATUS(status));
        return QStringLiteral("读取程序提前结束");
    }

    ReaderStopped died(const QString& table) { return stopped(table, stop()); }
    ReaderStopped garbled(const QString& table) {
        stop();
        return stopped(table, QStringLiteral("读取程序交来的数据不完整"));
    }
    ReaderStopped stopped(const QString& table, const QString& how) {
        stop();
        return ReaderStopped(path_, table, how);
    }

    QString path_;
    std::vector<Table> tables_, fresh_;
    pid_t pid_ = 0;
    int fd_ = -1;
    std::string buffer_;
    size_t at_ = 0;
    bool scan_ = false;
};

// Beside the program in the build folder; installed, in libexec/velmora beside its bin.
QString defaultReader() {
    QString here;
    if (QCoreApplication::instance()) {
        here = QCoreApplication::applicationDirPath();
    } else {
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0)
            here = QFileInfo(QFile::decodeName(QByteArray(exe, n))).absolutePath();
    }
    const QString beside = here + QStringLiteral("/velmora-accessread");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(here + QStringLiteral("/../libexec/velmora/velmora-accessread"));
}

} // namespace

namespace {

QString stoppedText(const QString& file, const QString& table, const QString& how) {
    const QString where = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    const QString text = QStringLiteral("旧文件 %1 已损坏，不能完整读取：读到%2时%3。旧文件没有改动，仍是 %4。")
                             .arg(QFileInfo(file).fileName(), tableShown(table), how, where);
    // Without the table list nothing can be read, salvaging or not.
    if (table.isEmpty())
        return text + QStringLiteral("请找一份损坏以前的旧文件（备份）再转换。");
    return text + QStringLiteral("请找一份损坏以前的旧文件（备份）再转换，或用 --salvage 尽量转换能读出的行：\n"
                                 "velmora-newdb --import-access --salvage %1 新文件.mdb")
                      .arg(where);
}

} // namespace

ReaderStopped::ReaderStopped(const QString& file, const QString& table, const QString& how)
    : db::Error(stoppedText(file, table, how)), table_(table), how_(how) {}

void setReaderProgram(const QString& path) { readerPath = path; }

QString readerProgram() {
    if (!readerPath.isEmpty())
        return readerPath;
    if (const QByteArray env = qgetenv("VELMORA_ACCESS_READER"); !env.isEmpty())
        return QFile::decodeName(env);
    return defaultReader();
}

std::unique_ptr<Source> open(const QString& path) { return std::make_unique<ReaderProcess>(path); }

int serveReader(const QString& path, int fd) {
    Writer w(fd);
    std::unique_ptr<Source> source;
    try {
        source = openHere(path);
    } catch (const db::Error& e) {
        w.begin(kFailed);
        w.text(e.text());
        w.end();
        w.flush();
        return 0;
    }
    const std::vector<Table>& tables = source->tables();
    w.begin(kTables);
    w.u32(static_cast<quint32>(tables.size()));
    for (const Table& t : tables) {
        w.text(t.name);
        w.i64(t.rows);
        w.i64(t.lastKey);
        w.u32(static_cast<quint32>(t.columns.size()));
        for (const Column& c : t.columns) {
            w.text(c.name);
            w.u8(static_cast<unsigned char>(c.type));
            w.u32(static_cast<quint32>(std::max(c.width, 0)));
            w.text(c.typeName);
        }
    }
    w.end();
    w.flush();
    for (;;) {
        char type = 0;
        quint32 index = 0, count = 0;
        if (!readFully(fd, &type, 1))
            return 0; // the program closed the socket: done
        if ((type != kReadTable && type != kScanTable) || !readFully(fd, &index, 4) || !readFully(fd, &count, 4) ||
            index >= tables.size() || count > 4096)
            return 2;
        std::vector<int> columns(count);
        for (quint32 i = 0; i < count; ++i) {
            quint32 c = 0;
            if (!readFully(fd, &c, 4))
                return 2;
            columns[i] = static_cast<int>(c);
        }
        qint64 rows = 0;
        source->scanPages(type == kScanTable);
        try {
            source->read(
                tables[index], columns,
                [&](const db::Value* v) {
                    w.begin(kRow);
                    for (quint32 i = 0; i < count; ++i)
                        sendValue(w, v[i]);
                    w.end();
                    ++rows;
                },
                [&](const QString& where) {
                    w.begin(kUnreadable);
                    w.text(where);
                    w.end();
                });
        } catch (const db::Error& e) {
            w.begin(kFailed);
            w.text(e.text());
            w.end();
            w.flush();
            return 0;
        }
        w.begin(kTableEnd);
        w.i64(rows);
        w.end();
        w.flush();
    }
}

} // namespace files::access
