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
