/*
 * Drives velmora-newdb in-process through files::newdb::run, collecting what it prints and its
 * exit code, and checks each command's visible effects: the codes (0 done, 1 refused, 2 misused),
 * the wording, and that the folder's files are unchanged whenever a command is refused. The newdb
 * helper runs every command from inside a fresh temporary folder, so relative file names land
 * there. OtherProcess forks a child that keeps a database open, so restore can be tried while
 * another program holds the file. damage rewrites bytes of a stored value in the SQLite file, so
 * the file still opens but fails the full check.
 */
#include "files/newdb.h"
#include "files/schema.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Result {
    int code = 0;
    QString out;
    QString err;
};

// velmora-newdb run in the given folder, as from a shell there.
Result newdb(const QTemporaryDir& dir, const QStringList& args) {
    Result r;
    const QString before = QDir::currentPath();
    // The working folder is switched for the call and put back afterwards, so a bare name such as
    // "ck.mdb" resolves inside dir; the first callback collects output and the second collects
    // error text.
    QDir::setCurrent(dir.path());
    r.code = files::newdb::run(args, {[&](const QString& t) { r.out += t; }, [&](const QString& t) { r.err += t; }});
    QDir::setCurrent(before);
    return r;
}

} // namespace

TEST(Newdb, HelpAndMistakesCreateNothing) {
    struct Case {
        QStringList args;
        int code;
        const char* says; // in the output for 0, in the error text otherwise
    };
    const Case cases[] = {
        {{"--help"}, 0, "用法：velmora-newdb"},
        {{"-h"}, 0, "用法：velmora-newdb"},
        {{"--version"}, 0, "velmora-newdb 1.0\n"},
        {{"-v"}, 0, "velmora-newdb 1.0\n"},
        {{"--frobnicate", "x.mdb"}, 2, "未知的选项：--frobnicate"},
        {{"-x"}, 2, "未知的选项：-x"},
        {{}, 2, "用法：velmora-newdb"},
        {{"--upgrade"}, 2, "--upgrade 需要 1 个参数"},
        {{"a.mdb", "b.mdb"}, 2, "用法：velmora-newdb"},
        {{"--version", "x.mdb"}, 2, "未知的选项：--version"},
        {{"--copy", "a.mdb", "b.mdb"}, 2, "postgresql://"},
        {{"--upgrade", "--help"}, 2, "未知的选项：--help"},
        {{"--backup", "ck.mdb"}, 2, "--backup 需要 2 个参数"},
        {{"--backup", "postgresql://desk1@server/velmora", "copy.mdb"}, 2, "pg_dump"},
        {{"--restore", "copy.mdb", "postgres://desk1@server/velmora"}, 2, "pg_restore"},
        {{"--import-access", "old.mdb"}, 2, "--import-access 需要 2 个参数：旧文件.mdb 路径|URI"},
    };
    // Each case gets its own empty folder, so any file found afterwards was made by that case
    // alone.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const Result r = newdb(dir, c.args);
        const QString args = c.args.join(' ');
        EXPECT_EQ(r.code, c.code) << args.toStdString();
        // A successful call is judged by its output, and a refusal by its error text.
        EXPECT_TRUE((c.code == 0 ? r.out : r.err).contains(QString::fromUtf8(c.says)))
            << args.toStdString() << ": " << (r.out + r.err).toStdString();
        // Hidden and system entries are listed too, so a lock or journal file left behind would
        // also fail the case.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList())
            << args.toStdString();
    }
}

TEST(Newdb, MakesAFileOnlyInAFolderThatExistsAndNeverOverwrites) {
    QTemporaryDir dir;
    // The missing folder is reported with code 1 and is not created.
    Result r = newdb(dir, {"missing/ck.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(dir.filePath("missing")))))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));

    r = newdb(dir, {"ck.mdb"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "已建立 ck.mdb\n");
    // A second make on the same name is refused with code 1 instead of replacing the file.
    r = newdb(dir, {"ck.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("已经存在")) << r.err.toStdString();
    r = newdb(dir, {"--upgrade", "ck.mdb"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ck.mdb 已是当前版本（版本 %1）\n").arg(files::schema::kSchemaVersion));
}

namespace {

// The units of a database file.
QStringList remarks(const QString& file) {
    QStringList out;
    auto c = db::openSqlite(file);
    for (auto st = c->prepare("select remark from hwgl order by hwid"); st->step();)
        out << st->value(0).toString();
    return out;
}

QStringList filesIn(const QTemporaryDir& dir) {
    // Sorted by name, so two listings compare equal whenever the same files are present.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Another program that has the file open until the object goes.
class OtherProcess {
public:
    // Two pipes: the child writes to ready_ once it has opened the file and read from it, and
    // waits on quit_ until the destructor writes there. The constructor blocks on ready_, so the
    // file is open before the test goes on. _exit ends the child without running the parent's exit
    // handlers or static destructors.
    explicit OtherProcess(const QString& file) {
        if (pipe(ready_) != 0 || pipe(quit_) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            auto c = files::schema::openDatabase(file);
            c->scalar("select count(*) from hwgl");
            char b = 1;
            (void)!write(ready_[1], &b, 1);
            (void)!read(quit_[0], &b, 1);
            _exit(0);
        }
        char b = 0;
        (void)!read(ready_[0], &b, 1);
    }
    // Releases the child, reaps it with waitpid so no zombie remains, then closes all four pipe
    // ends.
    ~OtherProcess() {
        char b = 1;
        (void)!write(quit_[1], &b, 1);
        waitpid(pid_, nullptr, 0);
        for (int fd : {ready_[0], ready_[1], quit_[0], quit_[1]})
            close(fd);
    }

private:
    int ready_[2];
    int quit_[2];
    pid_t pid_ = -1;
};

} // namespace

TEST(Newdb, BackupPrintsWhatItCopiedAndRestoreWaitsUntilNoDeskHasTheFileOpen) {
    QTemporaryDir dir;
    ASSERT_EQ(newdb(dir, {"ck.mdb"}).code, 0);
    const QString file = dir.filePath("ck.mdb");
    files::schema::openDatabase(file)->exec("insert into hwgl (hwmc, if_in, remark) values ('XH-1', '入', 'A')");
    Result r = newdb(dir, {"--backup", "ck.mdb", "copy.mdb"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Backup prints each table with its row count, hwgl first with the single row just inserted.
    EXPECT_TRUE(r.out.startsWith("hwgl       1\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("area       10\n"));
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("已把 ck.mdb 备份到 copy.mdb：%1 字节，完整性检查无误\n")
                                   .arg(QFileInfo(dir.filePath("copy.mdb")).size())))
        << r.out.toStdString();

    auto desk = files::schema::openDatabase(file);
    // Row B is added after the copy, so the live file (A, B) can be told apart from copy.mdb (A).
    desk->exec("insert into hwgl (hwmc, if_in, remark) values ('XH-1', '入', 'B')"); // after the copy
    const QStringList before = filesIn(dir);
    // First pass: this process still holds desk open. Second pass: desk is dropped and only the
    // forked child holds the file; restore must refuse in both.
    for (const char* who : {"this program", "another program"}) {
        std::unique_ptr<OtherProcess> other;
        if (QString(who) == "another program") {
            desk.reset();
            other = std::make_unique<OtherProcess>(file);
        }
        r = newdb(dir, {"--restore", "copy.mdb", "ck.mdb"});
        EXPECT_EQ(r.code, 1) << who;
        EXPECT_TRUE(r.err.contains(
            QStringLiteral("数据库文件 %1 正在使用：请先在每个打开它的工作站上退出 Velmora，再恢复").arg(file)))
            << r.err.toStdString();
        // A refused restore leaves both rows and adds no file.
        EXPECT_EQ(remarks(file), (QStringList{"A", "B"})) << who;
        EXPECT_EQ(filesIn(dir), before) << who;
    }

    // The loop's other and desk have both been released by now, so nothing holds the file and
    // restore goes ahead.
    r = newdb(dir, {"--restore", "copy.mdb", "ck.mdb"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList kept = QDir(dir.path()).entryList({"ck-before-restore-*.mdb"});
    ASSERT_EQ(kept.size(), 1);
    // The kept file's name carries an eight-digit and a six-digit group after the prefix.
    EXPECT_TRUE(QRegularExpression("^ck-before-restore-\\d{8}-\\d{6}\\.mdb$").match(kept[0]).hasMatch());
    EXPECT_TRUE(r.out.endsWith(
        QStringLiteral("被替换的 ck.mdb 保留为 %1\n已用 copy.mdb 恢复 ck.mdb（完整性检查无误）\n").arg(kept[0])))
        << r.out.toStdString();
    EXPECT_EQ(remarks(file), QStringList{"A"});
    EXPECT_EQ(remarks(dir.filePath(kept[0])), (QStringList{"A", "B"}));
    EXPECT_EQ(remarks(dir.filePath("copy.mdb")), QStringList{"A"});
    EXPECT_EQ(filesIn(dir), (QStringList{kept[0], "ck.mdb", "copy.mdb"}));
    // The program opens it and stores units in it.
    auto c = files::schema::openDatabase(file);
    EXPECT_EQ(c->exec("insert into hwgl (hwmc, if_in, remark) values ('XH-1', '入', 'C')"), 1);
}

namespace {

// Changes a stored model code in the table behind its index's back, as a
// damaged disk or a file copied half-way over a network share would: the file
// still opens, only the full check finds it.
void damage(const QString& file) {
    {
        auto c = db::openSqlite(file);
        // Delete journal mode leaves every page in the main file with no -wal beside it, so the
        // byte search below sees every stored value.
        c->exec("pragma journal_mode = delete"); // every page in the file itself
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype page = 4096;
    // The scan starts at the second 4096-byte page, so the first page is never examined.
    for (qsizetype p = page; p < bytes.size(); p += page) {
        // A leaf page of a table (type 13) that holds a unit of model XH-DAMAGED.
        if (bytes[p] != 13)
            continue;
        const qsizetype at = bytes.indexOf("XH-DAMAGED", p);
        // A match found past this page's end belongs to a later page and is skipped here.
        if (at < 0 || at >= p + page)
            continue;
        // Only the first two bytes change ("XH-DAMAGED" becomes "QQ-DAMAGED"), so the record keeps
        // its length and still parses while the index no longer agrees with the table.
        bytes.replace(at, 2, "QQ");
        f.seek(0);
        f.write(bytes);
        return;
    }
    // Reached only when no table leaf page holds the marker.
    FAIL() << "no unit to damage";
}

} // namespace

TEST(Newdb, RestoreRefusesACopyThatIsNotSoundAndChangesNothing) {
    QTemporaryDir dir;
    ASSERT_EQ(newdb(dir, {"ck.mdb"}).code, 0);
    files::schema::openDatabase(dir.filePath("ck.mdb"))
        ->exec("insert into hwgl (hwmc, if_in, remark) values ('XH-1', '入', 'now')");
    ASSERT_EQ(newdb(dir, {"good.mdb"}).code, 0);

    QFile junk(dir.filePath("junk.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 8192 bytes of 'z' lack a database header, so opening reports the file as invalid.
    junk.write(QByteArray(8192, 'z'));
    junk.close();
    // A plain SQLite file with one unrelated table: valid, but not this program's schema.
    db::openSqlite(dir.filePath("other.mdb"), true)->exec("create table t (a)");
    ASSERT_TRUE(QFile::copy(dir.filePath("good.mdb"), dir.filePath("newer.mdb")));
    db::openSqlite(dir.filePath("newer.mdb"))
        ->exec(QStringLiteral("pragma user_version = %1").arg(files::schema::kSchemaVersion + 1));
    ASSERT_TRUE(QFile::copy(dir.filePath("good.mdb"), dir.filePath("damaged.mdb")));
    files::schema::openDatabase(dir.filePath("damaged.mdb"))
        ->exec("insert into hwgl (hwmc, if_in) select 'XH-DAMAGED', '入' from area");
    damage(dir.filePath("damaged.mdb"));

    const struct {
        const char* copy;
        const char* says;
    } cases[] = {
        {"missing.mdb", "missing.mdb 不存在"},
        {"junk.mdb", "junk.mdb 不是有效的数据库文件或已损坏"},
        {"other.mdb", "other.mdb 不是本系统的数据库文件"},
        {"newer.mdb", "newer.mdb 的版本 (9) 比程序 (8) 新，不能恢复"},
        {"damaged.mdb", "damaged.mdb 已损坏：完整性检查发现 "},
    };
    const QStringList before = filesIn(dir);
    for (const auto& c : cases) {
        const Result r = newdb(dir, {"--restore", c.copy, "ck.mdb"});
        EXPECT_EQ(r.code, 1) << c.copy;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_EQ(remarks(dir.filePath("ck.mdb")), QStringList{"now"}) << c.copy;
        EXPECT_EQ(filesIn(dir), before) << c.copy;
    }
    // The copy of a damaged file is refused as well, and none is left.
    const Result r = newdb(dir, {"--backup", "damaged.mdb", "copy.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("已损坏")) << r.err.toStdString();
    EXPECT_EQ(filesIn(dir), before);
}

TEST(Newdb, RestoreBringsAnOlderCopyUpToDateAndKeepsAFileThatIsNoDatabase) {
    QTemporaryDir dir;
    ASSERT_EQ(newdb(dir, {"old.mdb"}).code, 0);
    {
        auto c = db::openSqlite(dir.filePath("old.mdb"));
        c->exec("insert into hwgl (hwmc, if_in, remark) values ('XH-1', '入', 'kept')");
        // hwll, dwxx and the stock-take tables are removed and user_version is set to 3, so
        // old.mdb matches what version 3 made.
        c->exec("drop table hwll"); // as version 3 made it
        c->exec("drop table dwxx");
        testing_support::dropStockTakes(*c);
        c->exec("pragma user_version = 3");
    }
    // The file to replace is damaged past opening, with a log a desk left beside it.
    for (const char* name : {"ck.mdb", "ck.mdb-wal"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'z'));
    }
    const Result r = newdb(dir, {"--restore", "old.mdb", "ck.mdb"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("备份已从版本 3 升级到版本 %1\n").arg(files::schema::kSchemaVersion)))
        << r.out.toStdString();
    const QStringList kept = QDir(dir.path()).entryList({"ck-before-restore-*"});
    ASSERT_EQ(kept.size(), 1);
    // The kept file is the junk ck.mdb, still 4096 bytes.
    EXPECT_EQ(QFileInfo(dir.filePath(kept[0])).size(), 4096);
    // What lay beside the old file never reaches the restored one.
    EXPECT_FALSE(QFile::exists(dir.filePath("ck.mdb-wal")));
    auto c = files::schema::openDatabase(dir.filePath("ck.mdb"));
    EXPECT_EQ(c->scalar("select remark from hwgl").toString(), "kept");
    // The upgrade is applied to the restored file only; old.mdb keeps version 3.
    EXPECT_EQ(db::openSqlite(dir.filePath("old.mdb"))->scalar("pragma user_version").toInt(), 3); // the copy as it was
}

TEST(Newdb, ImportAccessSaysEachTableAsItGoesAndRefusesWhatItCannotBring) {
    const QString fixtures = QStringLiteral(VELMORA_ACCESS_FIXTURES);
    if (!QFile::exists(fixtures + "/ck-small.mdb"))
        GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES;
    QTemporaryDir dir;
    const QString old = fixtures + "/ck-small.mdb";
    Result r = newdb(dir, {"--import-access", old, "ck.mdb"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The table counts add up to the total: 2000+3+4+6+4+50+10+5 = 2082.
    EXPECT_EQ(r.out, QString("hwgl       2000\njhdw       3\ncktype     4\nhwxh       6\njxs        4\nmcxs       50\n"
                             "operator   10\narea       5\n已把 %1 转入 ck.mdb：共 2082 行；%1 没有改动\n")
                         .arg(old));
    r = newdb(dir, {"--import-access", old, "ck.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("文件 ck.mdb 已经存在，不会覆盖")) << r.err.toStdString();

    // foreign.mdb has no hwgl table; the first problem line names it, and 8 problems are reported
    // in all.
    r = newdb(dir, {"--import-access", fixtures + "/foreign.mdb", "other.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("velmora-newdb: 旧数据库不能原样转换，没有写入任何内容（共 8 处问题）：\n"
                                 "  数据表 hwgl（货物）：旧文件中没有这个数据表\n"))
        << r.err.toStdString();
    // ck.mdb, made by the first import, is a SQLite file, so it is refused as not being an Access
    // file.
    r = newdb(dir, {"--import-access", "ck.mdb", "other.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "velmora-newdb: ck.mdb 不是 Access 数据库文件\n");
    // Of the two refused imports, neither leaves other.mdb behind; only the first import's ck.mdb
    // remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ck.mdb"});
}
