#include "files/copies.h"

#include "core/schema.h"
#include "db/filecopy.h"
#include "db/postgres.h"
#include "files/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <signal.h>

namespace files::copies {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo x(a), y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return x.absoluteFilePath() == y.absoluteFilePath();
}

// The files the engine may keep beside a database while it is open, or after
// a desk stopped without closing it.
const QStringList& companions() {
    static const QStringList c = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return c;
}

void removeWithCompanions(const QString& file) {
    QFile::remove(file);
    for (const QString& c : companions())
        QFile::remove(file + c);
}

// A copy is written under a name of this process's own and renamed when complete.
QString partName(const QString& file) {
    return file + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
}

// Whether the process that wrote a half-made file may still be writing it:
// this one, or any other that runs (on this machine) under that number.
bool running(qint64 pid) {
    if (pid <= 0)
        return false;
    if (pid == QCoreApplication::applicationPid())
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes from `folder` the half-made files a copy or a restore left when it
// was stopped mid-way (power lost, killed): a name `names` matches whole,
// then ".part-<pid>", with the engine's companions, of a process that no
// longer runs. A copy still being written is left alone.
void removeLeftovers(const QString& folder, const QString& names) {
    const QRegularExpression part(QStringLiteral("^(?:%1)\\.part-(?<pid>\\d+)(?:-wal|-shm|-journal)?$").arg(names));
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = part.match(name);
        if (m.hasMatch() && !running(m.captured(u"pid").toLongLong()))
            QFile::remove(dir.filePath(name));
    }
}

// Removes a half-made file when leaving the scope, unless it was put in place.
class Unfinished {
public:
    explicit Unfinished(QString file) : file_(std::move(file)) {}
    ~Unfinished() {
        if (!file_.isEmpty())
            removeWithCompanions(file_);
    }
    void done() { file_.clear(); }
    Unfinished(const Unfinished&) = delete;
    Unfinished& operator=(const Unfinished&) = delete;

private:
    QString file_;
};

// The engine's refusal, as it reads when writing a copy to `file`.
db::DbError writingFailed(const db::DbError& e, const QString& file) {
    switch (e.kind()) {
    case db::DbErrorKind::DiskFull:
        return db::DbError(QStringLiteral("磁盘已满，不能写入 %1").arg(native(file)), e.statement(), e.kind(),
                           e.engineText());
    case db::DbErrorKind::ReadOnly:
        return db::DbError(QStringLiteral("不能写入 %1").arg(native(file)), e.statement(), e.kind(), e.engineText());
    default: return e;
    }
}

// Opens a database file of this system; its version is read into `version`.
std::unique_ptr<db::Connection> openMarked(const QString& file, qint64& version) {
    auto conn = db::openSqlite(file, false);
    version = files::schema::markedVersion(*conn, native(file));
    return conn;
}

// Writes everything `from` holds into the new file `file`, standing alone (no
// log beside it, now or when it is opened later). Returns the open copy;
// nothing when `progress` stopped it. A failure leaves no file behind and is
// told naming the file the copy is for.
std::unique_ptr<db::Connection> writeCopy(db::Connection& from, const QString& file, const QString& forFile,
                                          const Progress& progress) {
    removeWithCompanions(file);
    Unfinished unfinished(file);
    std::unique_ptr<db::Connection> to;
    try {
        try {
            to = db::openSqlite(file, true);
        } catch (const db::DbError& e) {
            throw db::DbError(QStringLiteral("不能写入 %1").arg(native(forFile)), {}, db::DbErrorKind::ReadOnly,
                              e.engineText());
        }
        // A new file has nothing to roll back to: a copy that fails is removed.
        to->exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        const db::CopyProgress pages = [&](qint64 done, qint64 total) {
            return !progress || progress(Phase::Copying, done, total);
        };
        if (!db::copyDatabase(from, *to, pages))
            return nullptr;
        // The pages came with the source's write-ahead-log mark; a copy is kept
        // in the plain mode, whose file holds everything by itself.
        to->exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    } catch (const db::DbError& e) {
        to.reset();
        throw writingFailed(e, forFile);
    }
    unfinished.done();
    return to;
}

// The engine's full check of a copy; false when `progress` stopped it. A
// damaged one is refused with what the check found.
bool check(db::Connection& conn, const QString& source, const Progress& progress) {
    if (progress && !progress(Phase::Checking, 0, 0))
        return false;
    QStringList problems;
    const db::CopyProgress tick = [&](qint64, qint64) { return !progress || progress(Phase::Checking, 0, 0); };
    if (!db::checkDatabase(conn, problems, tick))
        return false;
    if (!problems.isEmpty()) {
        qWarning("integrity_check of a copy of %s: %s", qPrintable(source),
                 qPrintable(problems.join(QLatin1String("; "))));
        // What the check found is the engine's words: for the log.
        throw db::DbError(
            QStringLiteral("数据库文件 %1 已损坏：完整性检查发现 %2 处问题").arg(native(source)).arg(problems.size()),
            QStringLiteral("PRAGMA integrity_check"), db::DbErrorKind::NotADatabase, problems.join(QLatin1Char('\n')));
    }
    return true;
}

std::vector<std::pair<QString, qint64>> rowsOf(db::Connection& conn) {
    std::vector<std::pair<QString, qint64>> rows;
    for (const core::schema::Table& t : core::schema::tables()) {
        const QString name = QString::fromLatin1(t.name);
        rows.emplace_back(name, conn.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(name)).toInt());
    }
    return rows;
}

db::DbError inUse(const QString& file, const QString& why) {
    return db::DbError(QStringLiteral("数据库文件 %1 正在使用：%2").arg(native(file), why), {}, db::DbErrorKind::Busy);
}

QString quitFirst() { return QStringLiteral("请先在每个打开它的工作站上退出 Velmora，再恢复"); }

// Puts a complete copy in place under its name. Another file of that name is
// replaced only when `overwrite` allows it and nobody has it open; the log
// files a desk may have left beside it go, as the engine would otherwise read
// them into the new file.
void place(const QString& part, const QString& to, bool overwrite) {
    if (QFileInfo::exists(to)) {
        if (!overwrite)
            throw db::DbError(QStringLiteral("文件 %1 已经存在，不会覆盖").arg(native(to)));
        try {
            db::openSqliteAlone(to);
        } catch (const db::DbError& e) {
            if (e.kind() == db::DbErrorKind::Busy)
                throw inUse(to, QStringLiteral("不能覆盖"));
            // Not a database: nobody works on it.
        }
        for (const QString& c : companions())
            QFile::remove(to + c);
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0)
            throw db::DbError(QStringLiteral("不能写入 %1").arg(native(to)));
        return;
    }
    if (!QFile::rename(part, to))
        throw db::DbError(QFileInfo::exists(to) ? QStringLiteral("文件 %1 已经存在，不会覆盖").arg(native(to))
                                                : QStringLiteral("不能写入 %1").arg(native(to)));
}

void refuseServer(const QString& a, const QString& b, bool restoring) {
    // A server's database is copied by the server's own tools.
    if (!db::dialectOf(a).isFile() || !db::dialectOf(b).isFile())
        throw db::DbError(serverRefusal(restoring));
}

void requireFolder(const QString& file) {
    if (const QDir folder = QFileInfo(file).absoluteDir(); !folder.exists())
        throw db::DbError(QStringLiteral("文件夹 %1 不存在").arg(native(folder.path())));
}

QString escapedSuffix(const QFileInfo& f) {
    return f.suffix().isEmpty() ? QString() : QRegularExpression::escape(QLatin1Char('.') + f.suffix());
}

// A day's copy: the database's name, a date, its suffix.
QString dailyNames(const QString& database) {
    const QFileInfo f(database);
    return QStringLiteral("%1-(\\d{4}-\\d{2}-\\d{2})%2")
        .arg(QRegularExpression::escape(f.completeBaseName()), escapedSuffix(f));
}

QRegularExpression dailyPattern(const QString& database) {
    return QRegularExpression(QLatin1Char('^') + dailyNames(database) + QLatin1Char('$'));
}

// The names a replaced file is kept under (keptNameNumbered).
QString keptNames(const QString& database) {
    const QFileInfo f(database);
    return QStringLiteral("%1-before-restore-\\d{8}-\\d{6}(?:-\\d+)?%2")
        .arg(QRegularExpression::escape(f.completeBaseName()), escapedSuffix(f));
}

// What a copy of this system lacks of the tables and columns its version
// has, in words; empty when it lacks nothing. (Version 4 added hwll, version
// 2 the models' key hwxh.xh_id; version 3 only widened a column; version 5
// added dwxx, version 6 the stock-takes and the operator's right pd, version
// 7 the kept stock counts kcsl.)
QString lacking(db::Connection& conn, qint64 version) {
    QStringList missing;
    for (const core::schema::Table& t : core::schema::tables()) {
        const QString table = QString::fromLatin1(t.name);
        if (version < 4 && table == QLatin1String("hwll"))
            continue;
        if (version < 5 && table == QLatin1String("dwxx"))
            continue;
        if (version < 6 &&
            (table == QLatin1String("pd") || table == QLatin1String("pdmx") || table == QLatin1String("pdsm")))
            continue;
        if (version < 7 && table == QLatin1String("kcsl"))
            continue;
        QStringList has;
        for (auto st = conn.prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)); st->step();)
            has << st->value(1).toString().toLower();
        if (has.isEmpty()) {
            missing << QStringLiteral("数据表 %1").arg(table);
            continue;
        }
        for (const core::schema::Column& c : t.columns) {
            const QString column = QString::fromLatin1(c.name);
            if (version < 2 && table == QLatin1String("hwxh") && column == QLatin1String("xh_id"))
                continue;
            if (version < 6 && table == QLatin1String("operator") && column == QLatin1String("pd"))
                continue;
            if (!has.contains(column.toLower()))
                missing << QStringLiteral("数据表 %1 的列 %2（%3）").arg(table, column, c.text());
        }
    }
    return missing.join(QStringLiteral("、"));
}

// A refusal about the user's files: a half-made file's name in its text
// becomes the name of the file it was for, and a text that names none of
// `files` is said of them.
db::DbError aboutUsersFiles(const db::DbError& e, const QStringList& files, const QString& context) {
    static const QRegularExpression part(QStringLiteral("\\.part-\\d+"));
    QString text = e.text();
    text.remove(part);
    if (std::none_of(files.begin(), files.end(),
                     [&](const QString& f) { return text.contains(QFileInfo(f).fileName()); }))
        text = context + text;
    return db::DbError(text, e.statement(), e.kind(), e.engineText());
}

// The name a replaced file is kept under; the n-th of one second gets a number.
QString keptNameNumbered(const QString& database, const QDateTime& when, int n) {
    const QFileInfo f(database);
    return f.absoluteDir().filePath(f.completeBaseName() + QStringLiteral("-before-restore-") +
                                    when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                                    (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) +
                                    (f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix()));
}

// Refuses at once when a desk has the file open.
void refuseInUse(const QString& file) {
    if (!QFileInfo::exists(file))
        return;
    try {
        db::openSqliteAlone(file);
    } catch (const db::DbError& e) {
        if (e.kind() == db::DbErrorKind::Busy)
            throw inUse(file, quitFirst());
    }
}

} // namespace

QString serverRefusal(bool restoring) {
    return restoring ? QStringLiteral("数据库服务器上的数据库请用服务器自己的工具 pg_restore 恢复，例如："
                                      "pg_restore --clean --if-exists -d postgresql://用户@服务器/数据库 velmora.dump")
                     : QStringLiteral("数据库服务器上的数据库请用服务器自己的工具 pg_dump 备份，例如："
                                      "pg_dump -Fc -f velmora.dump postgresql://用户@服务器/数据库");
}

std::optional<Report> backup(const QString& database, const QString& copy, const Options& options) {
    refuseServer(database, copy, false);
    Report r;
    r.from = absolute(database);
    r.to = absolute(copy);
    if (sameFile(r.from, r.to))
        throw db::DbError(QStringLiteral("不能把数据库文件 %1 复制到它自己").arg(native(r.from)));
    if (!options.overwrite && QFileInfo::exists(r.to))
        throw db::DbError(QStringLiteral("文件 %1 已经存在，不会覆盖").arg(native(r.to)));
    requireFolder(r.to);
    removeLeftovers(QFileInfo(r.to).absolutePath(), QRegularExpression::escape(QFileInfo(r.to).fileName()));
    qint64 version = 0;
    auto from = openMarked(r.from, version);
    const QString part = partName(r.to);
    Unfinished unfinished(part);
    try {
        auto to = writeCopy(*from, part, r.to, options.progress);
        from.reset();
        if (!to)
            return std::nullopt;
        if (options.check) {
            if (!check(*to, r.from, options.progress))
                return std::nullopt;
            r.checked = true;
        }
        r.rows = rowsOf(*to);
        to.reset();
        place(part, r.to, options.overwrite);
    } catch (const db::DbError& e) {
        throw aboutUsersFiles(e, {r.from, r.to},
                              QStringLiteral("不能把 %1 备份到 %2：").arg(native(r.from), native(r.to)));
    }
    unfinished.done();
    r.bytes = QFileInfo(r.to).size();
    return r;
}

QString backupFolder(const QString& database) {
    return QFileInfo(database).absoluteDir().filePath(QStringLiteral("backup"));
}

QString dailyName(const QString& database, const QDate& day) {
    const QFileInfo f(database);
    return f.completeBaseName() + QLatin1Char('-') + day.toString(QStringLiteral("yyyy-MM-dd")) +
           (f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix());
}

QStringList dailyCopies(const QString& database) {
    const QRegularExpression pattern = dailyPattern(database);
    QStringList found;
    const QDir folder(backupFolder(database));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::Reversed)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch() && QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")).isValid())
            found << name;
    }
    return found; // the date in the name sorts them
}

Daily daily(const QString& database, const QDate& today, int keep, const Progress& progress) {
    Daily d;
    const QString folder = backupFolder(database);
    if (!QDir().mkpath(folder))
        throw db::DbError(QStringLiteral("不能建立文件夹 %1").arg(native(folder)));
    // What an earlier day's copy left when it was stopped mid-way.
    removeLeftovers(folder, dailyNames(database));
    const QString name = QDir(folder).filePath(dailyName(database, today));
    if (QFileInfo::exists(name))
        return d;
    // Quick: no check of the copy (a full check of a large file takes many
    // times as long as the copy); velmora-newdb --backup and the copy on
    // demand check theirs.
    if (!backup(database, name, {false, false, progress}))
        return d;
    d.made = name;
    const QStringList copies = dailyCopies(database);
    for (qsizetype i = keep; i < copies.size(); ++i) {
        if (QFile::remove(QDir(folder).filePath(copies[i])))
            d.removed << copies[i];
    }
    return d;
}

QString keptName(const QString& database, const QDateTime& when) { return keptNameNumbered(database, when, 1); }

std::optional<Restored> restore(const QString& copy, const QString& database, const QDateTime& now,
                                const Progress& progress) {
    refuseServer(copy, database, true);
    Restored r;
    r.copy.from = absolute(copy);
    r.copy.to = absolute(database);
    if (sameFile(r.copy.from, r.copy.to))
        throw db::DbError(QStringLiteral("不能用数据库文件 %1 恢复它自己").arg(native(r.copy.to)));
    requireFolder(r.copy.to);
    refuseInUse(r.copy.to); // before the copy is read and checked, which takes a while on a large file
    removeLeftovers(QFileInfo(r.copy.to).absolutePath(), QRegularExpression::escape(QFileInfo(r.copy.to).fileName()) +
                                                             QLatin1Char('|') + keptNames(r.copy.to));

    // The copy is staged beside the database: checked and brought up to date
    // there, so that nothing is touched before it is known to be good.
    qint64 version = 0;
    auto from = openMarked(r.copy.from, version);
    if (version > core::schema::kSchemaVersion)
        throw db::DbError(QStringLiteral("备份文件 %1 的版本 (%2) 比程序 (%3) 新，不能恢复")
                              .arg(native(r.copy.from))
                              .arg(version)
                              .arg(core::schema::kSchemaVersion));
    if (const QString missing = lacking(*from, version); !missing.isEmpty())
        throw db::DbError(QStringLiteral("备份文件 %1 不完整：缺少%2，不能恢复").arg(native(r.copy.from), missing));
    const QString stage = partName(r.copy.to);
    Unfinished unfinished(stage);
    try {
        auto staged = writeCopy(*from, stage, r.copy.to, progress);
        from.reset();
        if (!staged)
            return std::nullopt;
        if (!check(*staged, r.copy.from, progress))
            return std::nullopt;
        r.copy.checked = true;
        staged.reset();
        if (version < core::schema::kSchemaVersion)
            r.upgradedFrom = files::schema::upgradeDatabase(stage); // as velmora-newdb --upgrade does
        r.copy.rows = rowsOf(*db::openSqlite(stage));

        if (!QFileInfo::exists(r.copy.to)) {
            place(stage, r.copy.to, false);
            unfinished.done();
            r.copy.bytes = QFileInfo(r.copy.to).size();
            return r;
        }
        std::unique_ptr<db::Connection> alone;
        try {
            alone = db::openSqliteAlone(r.copy.to);
        } catch (const db::DbError& e) {
            if (e.kind() == db::DbErrorKind::Busy)
                throw inUse(r.copy.to, quitFirst());
            if (e.kind() != db::DbErrorKind::NotADatabase)
                throw;
            // No database at all (damaged past opening): nobody can work on it.
        }
        r.kept = keptName(r.copy.to, now);
        for (int n = 2; QFileInfo::exists(r.kept); ++n) // two restores within a second
            r.kept = keptNameNumbered(r.copy.to, now, n);
        if (!alone) {
            // Moved aside whole, with any log a desk left beside it, which belongs to it.
            if (!QFile::rename(r.copy.to, r.kept))
                throw db::DbError(QStringLiteral("不能把 %1 改名为 %2").arg(native(r.copy.to), native(r.kept)));
            for (const QString& c : companions()) {
                if (QFileInfo::exists(r.copy.to + c) && !QFile::rename(r.copy.to + c, r.kept + c))
                    QFile::remove(r.copy.to + c);
            }
            try {
                place(stage, r.copy.to, false);
            } catch (const db::DbError&) {
                // Not replaced: the file goes back under its name.
                QFile::rename(r.kept, r.copy.to);
                for (const QString& c : companions())
                    QFile::rename(r.kept + c, r.copy.to + c);
                throw;
            }
            unfinished.done();
            r.copy.bytes = QFileInfo(r.copy.to).size();
            return r;
        }
        // The file stays where it is and gets the copy's pages: a desk that opens
        // it meanwhile waits for this connection and then finds the restored data,
        // never the file that was replaced. The replaced state is kept first, and
        // goes again when the file is not replaced after all.
        {
            const QString keptPart = partName(r.kept);
            Unfinished keptUnfinished(keptPart);
            writeCopy(*alone, keptPart, r.kept, {}).reset();
            place(keptPart, r.kept, false);
            keptUnfinished.done();
        }
        Unfinished keptUnlessReplaced(r.kept);
        alone->exec(QStringLiteral("PRAGMA journal_mode = DELETE")); // the log goes into the file first
        auto source = db::openSqlite(stage);
        const db::CopyProgress pages = [&](qint64 done, qint64 total) {
            return !progress || progress(Phase::Copying, done, total);
        };
        if (!db::copyDatabase(*source, *alone, pages)) {
            // Stopped half-way: the copy's pages are rolled back, the file holds what it held.
            return std::nullopt;
        }
        keptUnlessReplaced.done();
        // Left in the plain mode, as a copy is kept: the program switches to the
        // write-ahead log when it opens the file. The log index the desks shared
        // before is no longer used by anyone.
        QFile::remove(r.copy.to + QStringLiteral("-shm"));
        source.reset();
        alone.reset();
    } catch (const db::DbError& e) {
        throw aboutUsersFiles(e, {r.copy.from, r.copy.to},
                              QStringLiteral("不能用 %1 恢复 %2：").arg(native(r.copy.from), native(r.copy.to)));
    }
    r.copy.bytes = QFileInfo(r.copy.to).size();
    return r;
}

} // namespace files::copies
