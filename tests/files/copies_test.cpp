#include "files/copies.h"
#include "files/schema.h"
#include "support/goods.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using files::copies::Phase;

// Every unit as stored, null and empty text told apart.
QString units(db::Connection& c) {
    QString out;
    for (auto st =
             c.prepare("select hwid, quote(hwmc), quote(rkrq), quote(remark), quote(khmc) from hwgl order by hwid");
         st->step();)
        out += QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(st->value(0).toString(), st->value(1).toString(), st->value(2).toString(),
                        st->value(3).toString(), st->value(4).toString());
    return out;
}

// Adds `n` units with long remarks: enough pages that a copy takes several steps.
void addMany(db::Connection& c, int n, const QString& remark) {
    c.exec("with recursive k(i) as (select 1 union all select i + 1 from k where i < ?) "
           "insert into hwgl (hwmc, if_in, rkrq, remark) select 'XH-' || (i % 7), '入', '2025-03-10 14:35:12', "
           "? || printf('%0200d', i) from k",
           {n, remark});
}

std::unique_ptr<db::Connection> readOnly(const QString& file) { return db::openSqlite("file:" + file + "?mode=ro"); }

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST(Copies, ACopyHoldsWhatWasCommittedWhenItBeganAndNeedsNothingBesideIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ck.mdb");
    files::schema::createDatabase(path);
    auto desk1 = files::schema::openDatabase(path);
    desk1->exec("insert into hwgl (hwmc, if_in, rkrq, remark, khmc) values ('联想-昭阳', '出', "
                "'2025-03-10 14:35:12', '', 'O''Brien 杭州经销商')");
    desk1->exec("insert into hwgl (hwmc, if_in, rkrq) values ('XH-1', '入', '2025-03-11 09:05:00')");
    addMany(*desk1, 2000, "committed ");
    // Committed, and still only in the write-ahead log: a plain copy of the file misses them.
    ASSERT_GT(QFileInfo(path + "-wal").size(), 0);
    ASSERT_TRUE(QFile::copy(path, dir.filePath("plain.mdb")));
    ASSERT_EQ(db::openSqlite(dir.filePath("plain.mdb"))->scalar("select count(*) from hwgl").toInt(), 0);
    const QString committed = units(*desk1);

    // Another desk is in the middle of a stock-in while the copy is taken.
    const QString copy = dir.filePath("copy.mdb");
    {
        auto desk2 = files::schema::openDatabase(path);
        db::Transaction open(*desk2);
        desk2->exec("insert into hwgl (hwmc, if_in, remark) values ('XH-2', '入', 'not committed')");
        const auto r = files::copies::backup(path, copy);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->checked);
        EXPECT_EQ(r->rows.front(), std::make_pair(QStringLiteral("hwgl"), qint64(2002)));
        EXPECT_EQ(r->bytes, QFileInfo(copy).size());
        open.commit();
    }
    EXPECT_EQ(desk1->scalar("select count(*) from hwgl").toInt(), 2003);

    // A unit stored while a copy runs is not in it, and does not make it start over.
    const QString before = units(*desk1);
    int steps = 0;
    files::copies::Options o;
    o.check = false;
    o.progress = [&](Phase phase, qint64 done, qint64 total) {
        EXPECT_EQ(phase, Phase::Copying);
        EXPECT_LE(done, total);
        if (++steps == 1)
            desk1->exec("insert into hwgl (hwmc, if_in, remark) values ('XH-3', '入', 'committed during the copy')");
        return true;
    };
    const QString second = dir.filePath("second.mdb");
    ASSERT_TRUE(files::copies::backup(path, second, o));
    EXPECT_GT(steps, 2);
    // The copy alone, as it would be carried away: no log beside it, and none made when it is read.
    EXPECT_EQ(filesIn(dir.path()).filter(QRegularExpression("^(copy|second)")),
              (QStringList{"copy.mdb", "second.mdb"}));
    QTemporaryDir away;
    ASSERT_TRUE(QFile::copy(copy, away.filePath("ck.mdb")));
    auto carried = readOnly(away.filePath("ck.mdb"));
    EXPECT_EQ(carried->scalar("pragma journal_mode").toString(), "delete");
    EXPECT_EQ(units(*carried), committed);
    EXPECT_EQ(filesIn(away.path()), QStringList{"ck.mdb"});
    EXPECT_EQ(units(*readOnly(second)), before);
}

TEST(Copies, ACopyStoppedOrRefusedLeavesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ck.mdb");
    files::schema::createDatabase(path);
    addMany(*files::schema::openDatabase(path), 2000, "");
    const QString copy = dir.filePath("copy.mdb");
    for (const Phase stopAt : {Phase::Copying, Phase::Checking}) {
        files::copies::Options o;
        o.progress = [&](Phase phase, qint64, qint64) { return phase != stopAt; };
        EXPECT_FALSE(files::copies::backup(path, copy, o));
        EXPECT_EQ(filesIn(dir.path()), QStringList{"ck.mdb"});
    }

    db::openSqlite(dir.filePath("other.mdb"), true)->exec("create table t (a)");
    QFile(dir.filePath("exists.mdb")).open(QIODevice::WriteOnly);
    struct Case {
        QString from, to;
        const char* says;
    } cases[] = {
        {path, path, "不能把数据库文件"},
        {path, dir.filePath("exists.mdb"), "已经存在，不会覆盖"},
        {path, dir.filePath("missing/copy.mdb"), "不存在"},
        {dir.filePath("missing.mdb"), copy, "不存在"},
        {dir.filePath("other.mdb"), copy, "不是本系统的数据库文件"},
        {path, "postgresql://desk1@server/velmora", "pg_dump"},
    };
    for (const Case& c : cases) {
        try {
            files::copies::backup(c.from, c.to);
            ADD_FAILURE() << "copied " << c.from.toStdString() << " to " << c.to.toStdString();
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
        }
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"ck.mdb", "exists.mdb", "other.mdb"})) << c.to.toStdString();
    }
}

TEST(Copies, TheDailyCopyIsMadeOnceADayAndOnlyTheNewestThirtyOfItsNameAreKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ck.mdb");
    files::schema::createDatabase(path);
    auto desk = files::schema::openDatabase(path);
    testing_support::addUnit(*desk, "XH-1");
    const QString folder = dir.filePath("backup");
    ASSERT_TRUE(QDir().mkpath(folder + "/ck-2023-01-01.mdb")); // a folder of that name stays
    QStringList old;
    for (int day = 1; day <= 31; ++day)
        old << QStringLiteral("ck-2025-01-%1.mdb").arg(day, 2, 10, QLatin1Char('0'));
    // Files the user or the program keeps there under other names.
    const QStringList others = {
        "ck-2024-02-30.mdb", "ck-2024-1-5.mdb",   "ck-2024-12-31.mdb.bak", "ck-2025-01-01-120000.mdb",
        "ck-2024-12-31.db",  "CK-2024-12-31.mdb", "goods-2024-12-31.mdb",  "ck-before-restore-20241231-235959.mdb",
        "xck-2024-12-31.mdb"};
    for (const QString& name : old + others)
        QFile(folder + "/" + name).open(QIODevice::WriteOnly);

    files::copies::Daily d = files::copies::daily(path, QDate(2025, 3, 10));
    EXPECT_EQ(d.made, folder + "/ck-2025-03-10.mdb");
    EXPECT_EQ(d.removed, (QStringList{"ck-2025-01-02.mdb", "ck-2025-01-01.mdb"}));
    EXPECT_EQ(units(*files::schema::openDatabase(d.made)), units(*desk));

    // Started again the same day: the day's copy stands as it was.
    testing_support::addUnit(*desk, "XH-2");
    d = files::copies::daily(path, QDate(2025, 3, 10));
    EXPECT_TRUE(d.made.isEmpty());
    EXPECT_TRUE(d.removed.isEmpty());
    EXPECT_EQ(files::schema::openDatabase(folder + "/ck-2025-03-10.mdb")->scalar("select count(*) from hwgl").toInt(),
              1);

    d = files::copies::daily(path, QDate(2025, 3, 11));
    EXPECT_EQ(d.made, folder + "/ck-2025-03-11.mdb");
    EXPECT_EQ(d.removed, QStringList{"ck-2025-01-03.mdb"});
    const QStringList kept = files::copies::dailyCopies(path);
    ASSERT_EQ(kept.size(), 30);
    EXPECT_EQ(kept.front(), "ck-2025-03-11.mdb");
    EXPECT_EQ(kept.back(), "ck-2025-01-04.mdb");
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(folder + "/" + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/ck-2023-01-01.mdb").isDir());
    EXPECT_EQ(filesIn(folder).filter(".part").size(), 0);
}

TEST(Copies, TheDailyCopyOfAnotherFileTakesItsName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("branch.shop.db");
    files::schema::createDatabase(path);
    const files::copies::Daily d = files::copies::daily(path, QDate(2025, 3, 10), 1);
    EXPECT_EQ(d.made, dir.filePath("backup/branch.shop-2025-03-10.db"));
    EXPECT_EQ(files::copies::daily(path, QDate(2025, 3, 11), 1).removed, QStringList{"branch.shop-2025-03-10.db"});
}

TEST(Copies, ACopyReplacesAnotherOnlyWhenNobodyHasItOpenAndNothingOfTheOldOneComesBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ck.mdb");
    files::schema::createDatabase(path);
    testing_support::addUnit(*files::schema::openDatabase(path), "XH-1", "now");
    const QString copy = dir.filePath("copy.mdb");
    files::schema::createDatabase(copy);
    files::copies::Options replace;
    replace.overwrite = true;
    {
        // A desk works on the old copy: it is not replaced under it.
        auto desk = files::schema::openDatabase(copy);
        testing_support::addUnit(*desk, "XH-OLD", "old");
        try {
            files::copies::backup(path, copy, replace);
            ADD_FAILURE() << "replaced a file in use";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains("正在使用：不能覆盖")) << e.text().toStdString();
        }
        // The desk stops without closing the file: its log stays beside it.
        ASSERT_TRUE(QFile::copy(copy + "-wal", dir.filePath("left.wal")));
    }
    ASSERT_TRUE(QFile::rename(dir.filePath("left.wal"), copy + "-wal"));
    ASSERT_TRUE(files::copies::backup(path, copy, replace));
    EXPECT_FALSE(QFile::exists(copy + "-wal"));
    EXPECT_EQ(units(*readOnly(copy)), units(*files::schema::openDatabase(path)));
}

namespace {

// Runs `work` in a process of its own that is killed (as by a power cut)
// once the copy is written whole and being checked; returns its number, of a
// process that no longer runs.
qint64 killedMidway(const std::function<void(const files::copies::Progress&)>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        work([](Phase phase, qint64 done, qint64) {
            if (phase == Phase::Checking)
                kill(getpid(), SIGKILL);
            return true;
        });
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    return pid;
}

// The files of a folder that are, by their names, half-made copies.
QStringList halfMade(const QString& folder) { return filesIn(folder).filter(".part"); }

// A file of `size` bytes.
void makeFile(const QString& path, qint64 size = 4096) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'p'));
}

} // namespace

TEST(Copies, WhatAKilledCopyOrRestoreLeftIsRemovedByTheNextButNotWhatARunningOneWrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ck.mdb");
    files::schema::createDatabase(path);
    addMany(*files::schema::openDatabase(path), 2000, "");
    const QString copy = dir.filePath("copy.mdb");
    const QString running = QString::number(getppid()); // a process that runs: ours, for one

    // A copy killed mid-way leaves its half-made file, the size of a database.
    const qint64 killed = killedMidway([&](const auto& progress) {
        files::copies::backup(path, copy, {true, false, progress});
    });
    const QString left = QStringLiteral("copy.mdb.part-%1").arg(killed);
    ASSERT_EQ(halfMade(dir.path()), QStringList{left});
    EXPECT_GE(QFileInfo(dir.filePath(left)).size(), QFileInfo(path).size());
    makeFile(dir.filePath(left + "-journal"));
    makeFile(dir.filePath("copy.mdb.part-" + running)); // a copy another desk still writes
    makeFile(dir.filePath("other.mdb.part-1"));         // not of this copy's name
    makeFile(dir.filePath("copy.mdb.part-old"));        // not a half-made copy's name
    ASSERT_TRUE(files::copies::backup(path, copy));
    EXPECT_EQ(halfMade(dir.path()), (QStringList{"copy.mdb.part-" + running, "copy.mdb.part-old", "other.mdb.part-1"}));

    // A restore killed mid-way: the next restore removes what it left, the
    // half-made file of a replaced one as well.
    const qint64 restoring = killedMidway(
        [&](const auto& progress) { files::copies::restore(copy, path, QDateTime::currentDateTime(), progress); });
    const QString staged = QStringLiteral("ck.mdb.part-%1").arg(restoring);
    ASSERT_TRUE(halfMade(dir.path()).contains(staged));
    makeFile(dir.filePath(QStringLiteral("ck-before-restore-20251231-235959.mdb.part-%1").arg(restoring)));
    makeFile(dir.filePath("ck.mdb.part-" + running));
    ASSERT_TRUE(files::copies::restore(copy, path, QDateTime(QDate(2026, 1, 2), QTime(9, 0))));
    EXPECT_EQ(halfMade(dir.path()), (QStringList{"ck.mdb.part-" + running, "copy.mdb.part-" + running,
                                                 "copy.mdb.part-old", "other.mdb.part-1"}));
    EXPECT_TRUE(QFile::exists(dir.filePath("ck-before-restore-20260102-090000.mdb")));

    // The daily copy removes what an earlier day's copy left in the backup folder.
    const QString folder = dir.filePath("backup");
    ASSERT_TRUE(QDir().mkpath(folder));
    makeFile(folder + QStringLiteral("/ck-2026-01-01.mdb.part-%1").arg(killed));
    makeFile(folder + "/ck-2026-01-01.mdb.part-" + running);
    files::copies::daily(path, QDate(2026, 1, 2));
    EXPECT_EQ(filesIn(folder), (QStringList{"ck-2026-01-01.mdb.part-" + running, "ck-2026-01-02.mdb"}));
}

TEST(Copies, ARestoreThatDidNotReplaceTheFileKeepsNoReplacedFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ck.mdb");
    files::schema::createDatabase(path);
    addMany(*files::schema::openDatabase(path), 2000, "before ");
    const QString copy = dir.filePath("copy.mdb");
    ASSERT_TRUE(files::copies::backup(path, copy));
    auto desk = files::schema::openDatabase(path);
    testing_support::addUnit(*desk, "XH-AFTER", "after the copy");
    const QString before = units(*desk);
    desk.reset();
    const QStringList files = filesIn(dir.path());

    // Stopped while the copy's pages go into the file, after it was checked.
    bool checked = false;
    const auto r = files::copies::restore(copy, path, QDateTime::currentDateTime(), [&](Phase phase, qint64, qint64) {
        checked = checked || phase == Phase::Checking;
        return !(checked && phase == Phase::Copying);
    });
    EXPECT_FALSE(r);
    EXPECT_TRUE(checked);
    EXPECT_EQ(filesIn(dir.path()), files);
    EXPECT_EQ(units(*files::schema::openDatabase(path)), before);
}

TEST(Copies, ARestoreRefusesACopyThatLacksATableOrAColumnOfItsVersionNamingTheCopy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ck.mdb");
    files::schema::createDatabase(path);
    testing_support::addUnit(*files::schema::openDatabase(path), "XH-1", "now");
    const struct {
        const char* name;
        std::vector<const char*> changes;
        const char* lacks; // empty: the copy is restored
    } cases[] = {
        {"nohistory.mdb", {"drop table hwll"}, "数据表 hwll"},
        {"noremark.mdb", {"alter table hwgl drop column remark"}, "数据表 hwgl 的列 remark（备注）"},
        {"twomissing.mdb", {"drop table jxs", "drop table area"}, "数据表 jxs、数据表 area"},
        // Version 3 had no history nor company's details yet, but its models.
        {"old.mdb",
         {"drop table hwxh", "drop table hwll", "drop table dwxx", "drop table pdsm", "drop table pdmx",
          "drop table pd", "alter table operator drop column pd", "drop table kcsl", "pragma user_version = 3"},
         "数据表 hwxh"},
        // As version 3 made it: nor the company's details nor the stock-takes either.
        {"oldgood.mdb",
         {"drop table hwll", "drop table dwxx", "drop table pdsm", "drop table pdmx", "drop table pd",
          "alter table operator drop column pd", "drop table kcsl", "pragma user_version = 3"},
         ""},
        // Version 4 had the history but not the company's details.
        {"fournohistory.mdb",
         {"drop table dwxx", "drop table hwll", "drop table pdsm", "drop table pdmx", "drop table pd",
          "alter table operator drop column pd", "drop table kcsl", "pragma user_version = 4"},
         "数据表 hwll"},
        {"v5good.mdb",
         {"drop table pdsm", "drop table pdmx", "drop table pd", "alter table operator drop column pd",
          "drop table kcsl", "pragma user_version = 5"},
         ""},
        // Version 6 had everything but the kept stock counts, which the upgrade counts.
        {"v6good.mdb", {"drop table kcsl", "pragma user_version = 6"}, ""},
    };
    for (const auto& c : cases) {
        const QString file = dir.filePath(c.name);
        files::schema::createDatabase(file);
        {
            auto conn = db::openSqlite(file);
            for (const char* change : c.changes)
                conn->exec(change);
        }
        const QStringList before = filesIn(dir.path());
        try {
            files::copies::restore(file, path, QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
            EXPECT_STREQ(c.lacks, "") << c.name;
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.text(),
                      QStringLiteral("备份文件 %1 不完整：缺少%2，不能恢复").arg(file, QString::fromUtf8(c.lacks)))
                << c.name;
            EXPECT_EQ(filesIn(dir.path()), before) << c.name;
        }
    }
}
