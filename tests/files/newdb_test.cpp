#include "files/newdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        {{"--help"}, 0, "usage: velmora-newdb"},
        {{"-h"}, 0, "usage: velmora-newdb"},
        {{"--frobnicate", "x.mdb"}, 2, "未知的选项：--frobnicate"},
        {{"-x"}, 2, "未知的选项：-x"},
        {{}, 2, "usage: velmora-newdb"},
        {{"--upgrade"}, 2, "--upgrade 需要 1 个参数"},
        {{"a.mdb", "b.mdb"}, 2, "usage: velmora-newdb"},
        {{"--copy", "a.mdb", "b.mdb"}, 2, "postgresql://"},
        {{"--upgrade", "--help"}, 2, "未知的选项：--help"},
        {{"--import-access", "old.mdb"}, 2, "--import-access 需要 2 个参数：OLD.mdb PATH|URI"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const Result r = newdb(dir, c.args);
        const QString args = c.args.join(' ');
        EXPECT_EQ(r.code, c.code) << args.toStdString();
        EXPECT_TRUE((c.code == 0 ? r.out : r.err).contains(QString::fromUtf8(c.says)))
            << args.toStdString() << ": " << (r.out + r.err).toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList())
            << args.toStdString();
    }
}

TEST(Newdb, MakesAFileOnlyInAFolderThatExistsAndNeverOverwrites) {
    QTemporaryDir dir;
    Result r = newdb(dir, {"missing/ck.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(dir.filePath("missing")))))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));

    r = newdb(dir, {"ck.mdb"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "created ck.mdb\n");
    r = newdb(dir, {"ck.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("已经存在")) << r.err.toStdString();
    r = newdb(dir, {"--upgrade", "ck.mdb"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("up to date"));
}

TEST(Newdb, ImportAccessSaysEachTableAsItGoesAndRefusesWhatItCannotBring) {
    const QString fixtures = QStringLiteral(VELMORA_ACCESS_FIXTURES);
    if (!QFile::exists(fixtures + "/ck-small.mdb"))
        GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES;
    QTemporaryDir dir;
    const QString old = fixtures + "/ck-small.mdb";
    Result r = newdb(dir, {"--import-access", old, "ck.mdb"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString("hwgl       2000\njhdw       3\ncktype     4\nhwxh       6\njxs        4\nmcxs       50\n"
                             "operator   10\narea       5\nimported %1 into ck.mdb: 2082 rows; %1 is unchanged\n")
                         .arg(old));
    r = newdb(dir, {"--import-access", old, "ck.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("文件 ck.mdb 已经存在，不会覆盖")) << r.err.toStdString();

    r = newdb(dir, {"--import-access", fixtures + "/foreign.mdb", "other.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("velmora-newdb: 旧数据库不能原样转换，没有写入任何内容（共 8 处问题）：\n"
                                 "  数据表 hwgl（货物）：旧文件中没有这个数据表\n"))
        << r.err.toStdString();
    r = newdb(dir, {"--import-access", "ck.mdb", "other.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "velmora-newdb: ck.mdb 不是 Access 数据库文件\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ck.mdb"});
}
