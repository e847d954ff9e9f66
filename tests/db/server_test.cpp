// What only the server engine has to show: its connection failures, rows read
// while other statements run, the keys it assigns and its refusals.
#include "core/schema.h"
#include "db/postgres.h"
#include "files/schema.h"
#include "files/server.h"
#include "support/testdb.h"
#include "units/stockcounts.h"

#include <gtest/gtest.h>
#include <unistd.h>

using testing_support::Engine;
using testing_support::serverUri;
using testing_support::TestDb;

namespace {

class Server : public ::testing::Test {
protected:
    void SetUp() override {
        if (serverUri().isEmpty())
            GTEST_SKIP() << "no test server: VELMORA_TEST_PG is not set";
    }
};

QString failureOf(const QString& uri) {
    try {
        files::schema::openDatabase(uri);
    } catch (const db::DbError& e) {
        return e.text();
    }
    return {};
}

} // namespace

TEST(ServerUri, AServerThatCannotBeReachedIsNamedInOneSentence) {
    const QString text = failureOf("postgresql:///velmora?host=/nonexistent-socket-folder");
    EXPECT_TRUE(text.startsWith("无法连接数据库服务器 /nonexistent-socket-folder/velmora")) << text.toStdString();
}

TEST_F(Server, RefusedLoginMissingDatabaseAndForeignDatabaseAreEachReported) {
    TestDb t(Engine::Postgres);
    EXPECT_TRUE(failureOf(t.path() + "&user=nobody_such_role").contains("拒绝了登录"));
    const QString missing = failureOf(serverUri() + "&dbname=velmora_no_such_database");
    EXPECT_TRUE(missing.contains("没有这个数据库")) << missing.toStdString();
    const QString foreign = failureOf(serverUri());
    EXPECT_TRUE(foreign.contains("没有本系统的数据表")) << foreign.toStdString();
    EXPECT_TRUE(foreign.contains("velmora-newdb")) << foreign.toStdString();
}

TEST_F(Server, RowsAreReadWhileOtherStatementsRunOnTheSameConnection) {
    TestDb t(Engine::Postgres);
    db::Connection& c = t.conn();
    {
        db::Transaction tx(c);
        for (int i = 0; i < 50; ++i)
            c.exec("insert into cktype (type_name) values (?)", {QString("类别%1").arg(i)});
        tx.commit();
    }
    auto outer = c.prepare("select type_id, type_name from cktype order by type_id");
    int seen = 0;
    while (outer->step()) {
        // Another statement in between takes the rest of the outer rows first.
        c.exec("update cktype set type_name = type_name || '!' where type_id = ?", {outer->int64(0)});
        EXPECT_FALSE(outer->utf8(1).ends_with("!"));
        ++seen;
    }
    EXPECT_EQ(seen, 50);
    EXPECT_EQ(c.scalar("select count(*) from cktype where type_name like '%!'").toInt(), 50);
    // A statement left after its first row does not hold the connection.
    auto first = c.prepare("select type_id from cktype order by type_id");
    ASSERT_TRUE(first->step());
    first.reset();
    EXPECT_EQ(c.scalar("select count(*) from cktype").toInt(), 50);
}

TEST_F(Server, InsertsReportTheirKeysAndRefusalsNameTheField) {
    TestDb t(Engine::Postgres);
    db::Connection& c = t.conn();
    c.exec("insert into hwxh (xh) values (?)", {"XH-1"});
    const qint64 first = c.lastInsertId();
    c.exec("insert into hwxh (xh) values (?)", {"XH-2"});
    EXPECT_EQ(c.lastInsertId(), first + 1);
    EXPECT_EQ(c.changes(), 1);
    try {
        c.exec("insert into hwxh (xh) values (?)", {"xh-1"});
        ADD_FAILURE() << "a model taken twice (in other letter case) was accepted";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.text(), "型号不能重复");
        EXPECT_EQ(e.kind(), db::DbErrorKind::Duplicate);
        EXPECT_TRUE(e.engineText().contains("hwxh_xh")) << e.engineText().toStdString();
    }
    // An explicit key counts for the next one, like the file's counter.
    EXPECT_EQ(c.exec("update hwxh set xh = xh || '-x' where xh = ?", {"XH-1"}), 1);
    EXPECT_EQ(c.scalar("select xh from hwxh where xh = ?", {"xh-1-X"}).toString(), "XH-1-x");
}

TEST_F(Server, ARowLockedByAnotherDeskIsWaitedFor) {
    TestDb t(Engine::Postgres);
    t.conn().exec("insert into cktype (type_name) values ('a')");
    auto other = t.openAnother();
    db::Transaction tx(*other);
    other->exec("update cktype set type_name = 'b'");
    other->exec("set local lock_timeout = '50ms'");
    db::Transaction mine(t.conn());
    t.conn().exec("set local lock_timeout = '50ms'");
    try {
        t.conn().exec("update cktype set type_name = 'c'");
        ADD_FAILURE() << "the locked row was written";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbErrorKind::Busy);
        EXPECT_EQ(e.text(), "数据库正忙：其他操作员正在写入，请稍后再试");
    }
}

namespace {

QStringList rowsOf(db::Connection& c, const core::schema::Table& t) {
    const QString order = t.columns.front().kind == core::schema::Kind::Key ? t.columns.front().name : "area_name";
    auto st = c.prepare(QString("select * from %1 order by %2").arg(t.name, order));
    QStringList out;
    while (st->step()) {
        QStringList cells;
        for (int i = 0; i < st->columnCount(); ++i)
            cells << (st->kind(i) == db::CellKind::Null ? "<null>" : st->value(i).toString());
        out << cells.join('|');
    }
    return out;
}

} // namespace

TEST_F(Server, CopyOfAFileKeepsEveryRowAndKeyAndGoesOnCountingAfterThem) {
    TestDb file(Engine::Sqlite);
    db::Connection& f = file.conn();
    f.exec("insert into jhdw (dwmc, tel, address) values ('华联', '0571', 'O''Brien 路')");
    f.exec("insert into cktype (type_name) values ('笔记本'), ('Desktop')");
    f.exec("insert into hwxh (xh, type_name, mc) values ('TP-X1', '笔记本', 'ThinkPad'), ('hp-800', 'Desktop', null)");
    f.exec("insert into jxs (mc, dq, type) values ('杭州华联', '杭州', 'jx')");
    f.exec("insert into mcxs (khxm, gjrq, ts, finish) values ('张三', '2024-03-05 00:00:00', 2, '否')");
    f.exec("insert into operator (op_code, op_name, rk) values ('admin', '管理员', '有')");
    f.exec("insert into area (area_name) values ('上海')");
    for (int i = 0; i < 450; ++i) // more than one statement's worth of rows
        f.exec("insert into hwgl (txm, hwmc, rkrq, ckrq, jhid, if_in, mcid) values (?, 'TP-X1', ?, ?, 1, ?, ?)",
               {i % 2 ? db::Value(QString("TX%1").arg(i)) : db::Value(),
                QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 30)),
                i % 3 ? db::Value() : db::Value(QDate(2024, 6, 1)), i % 2 ? "出" : "入",
                i % 5 ? db::Value() : db::Value(1)});
    f.exec("delete from hwgl where hwid >= 449"); // a key once given is not given again
    // The units' history, a record once given not given again either.
    for (int i = 1; i <= 3; ++i)
        f.exec("insert into hwll (hwid, czsj, op_code, op_name, gzz, cz, hwmc, txm, if_in, nr) "
               "values (?, ?, 'zs01', '张三', ?, '出库', 'TP-X1', ?, '出', ?)",
               {i, QDateTime(QDate(2024, 3, i), QTime(9, 30, 15)), i == 2 ? db::Value() : db::Value("前台一号"),
                QString("TX%1").arg(i), QString("出库日期：2024-06-0%1").arg(i)});
    f.exec("delete from hwll where llid = 3");
    f.exec("insert into dwxx (dwmc, address, tel) values ('杭州维摩拉电子有限公司', '文三路 398 号', '0571-88776655')");
    units::stockcounts::mend(f); // the units above, counted as the program keeps them

    const QString name = QString("velmora_copy_%1").arg(getpid());
    auto admin = db::openPostgres(serverUri());
    admin->exec(QString("DROP DATABASE IF EXISTS %1").arg(name));
    admin->exec(QString("CREATE DATABASE %1").arg(name));
    const QString uri = serverUri() + "&dbname=" + name;
    const auto counted = files::schema::server::copy(file.path(), uri);
    {
        auto s = files::schema::openDatabase(uri);
        ASSERT_EQ(counted.size(), core::schema::tables().size());
        for (size_t i = 0; i < counted.size(); ++i) {
            const core::schema::Table& t = core::schema::tables()[i];
            EXPECT_EQ(counted[i].first, t.name);
            const QStringList expected = rowsOf(f, t);
            EXPECT_EQ(counted[i].second, expected.size()) << t.name;
            EXPECT_EQ(rowsOf(*s, t), expected) << t.name;
        }
        s->exec("insert into hwgl (hwmc) values ('TP-X1')");
        EXPECT_EQ(s->lastInsertId(), 451);
        s->exec("insert into hwll (hwid, cz) values (1, '删除')");
        EXPECT_EQ(s->lastInsertId(), 4);
        // A second copy into a database that holds the tables is refused whole.
        EXPECT_THROW(files::schema::server::copy(file.path(), uri), db::DbError);
        EXPECT_EQ(s->scalar("select count(*) from hwgl").toInt(), 449);
    }
    admin->exec(QString("DROP DATABASE %1 WITH (FORCE)").arg(name));
}

namespace {

// Stops the wait at its first tick, as the wait window's 取消 does, and counts what it was told.
struct Stopper : db::WaitWatcher {
    bool stop = false;
    int ticks = 0;
    int ended = 0;
    bool tick(int) override {
        ++ticks;
        return stop;
    }
    void done() override { ++ended; }
    Stopper() { db::setWaitWatcher(this); }
    ~Stopper() override { db::setWaitWatcher(nullptr); }
};

} // namespace

TEST_F(Server, AStatementStoppedByTheUserOrTheLimitIsCancelledOnTheServerAndTheConnectionGoesOn) {
    TestDb t(Engine::Postgres);
    db::Connection& c = t.conn();
    const qint64 pid = c.scalar("select pg_backend_pid()").toInt();
    const QString name = c.fileName();
    struct Case {
        const char* what;
        bool stop;
        int limit;
        QString text;
    } cases[] = {
        {"stopped", true, 30000, "已停止等待数据库服务器 " + name + "，这次操作已取消"},
        {"limit", false, 300, "数据库服务器 " + name + " 在 0.3 秒内没有应答，这次操作已取消"},
    };
    for (const Case& k : cases) {
        Stopper watcher;
        watcher.stop = k.stop;
        db::setBusyWaitLimit(k.limit);
        try {
            c.scalar("select pg_sleep(20)");
            ADD_FAILURE() << k.what << ": the statement ran to its end";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbErrorKind::Cancelled) << k.what;
            EXPECT_EQ(e.text(), k.text) << k.what;
        }
        db::setBusyWaitLimit(30000);
        EXPECT_GT(watcher.ticks, 0) << k.what;
        EXPECT_EQ(watcher.ended, 1) << k.what;
        // Cancelled on the server, not left running there: the same connection, idle.
        EXPECT_EQ(c.scalar("select pg_backend_pid()").toInt(), pid) << k.what;
        EXPECT_EQ(t.openAnother()->scalar("select state from pg_stat_activity where pid = ?", {pid}).toString(), "idle")
            << k.what;
    }
}

namespace {

// A database on the server as the first version left it: models without a
// key, a unit's store sale number a small integer.
void makeFirstVersion(db::Connection& c) {
    c.exec("drop table hwll"); // the units' history came later
    c.exec("drop table dwxx"); // and the company's details later still
    testing_support::dropStockTakes(c);
    c.exec("drop table hwxh");
    c.exec("create table hwxh (xh citext constraint \"型号 最多 20 个字符\" check (char_length(xh) <= 20), "
           "type_name citext, mc citext, remark citext)");
    c.exec("create unique index hwxh_xh on hwxh (xh)");
    for (const char* xh : {"XH-B", "XH-A", "XH-C"})
        c.exec("insert into hwxh (xh, type_name) values (?, '笔记本') returning xh", {xh}); // it has no key to return
    c.exec("alter table hwgl add constraint \"卖场序号 必须在 -32768 到 32767 之间\" "
           "check (mcid between -32768 and 32767)");
    c.exec("insert into hwgl (hwid, hwmc, if_in, rkrq, mcid) values (7, 'XH-A', '出', '2024-03-01', 12)");
    c.exec("select setval(pg_get_serial_sequence('hwgl', 'hwid'), 20)");
    c.exec("update velmora_meta set version = 1");
}

} // namespace

TEST_F(Server, AnOlderDatabaseIsRefusedNamingTheCommandAndUpgradesKeepingEveryRowAndKey) {
    TestDb t(Engine::Postgres);
    makeFirstVersion(t.conn());
    const QString uri = t.path() + "&password=S3cr3t";
    try {
        files::schema::openDatabase(uri);
        ADD_FAILURE() << "an older database was opened";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.text(), "数据库服务器 " + t.conn().fileName() +
                                " 上的数据库版本 (1) 较旧，请先运行 velmora-newdb --upgrade " + t.path() + " 升级");
    }

    EXPECT_EQ(files::schema::upgradeDatabase(uri), 1);
    auto c = files::schema::openDatabase(uri);
    // Models keep their stored order and get keys 1, 2, 3 in it.
    auto st = c->prepare("select xh_id, xh from hwxh order by xh_id");
    QStringList models;
    while (st->step())
        models << st->value(0).toString() + ":" + st->value(1).toString();
    EXPECT_EQ(models, (QStringList{"1:XH-B", "2:XH-A", "3:XH-C"}));
    c->exec("insert into hwxh (xh) values ('XH-D')");
    EXPECT_EQ(c->lastInsertId(), 4);
    EXPECT_THROW(c->exec("insert into hwxh (xh) values ('xh-a')"), db::DbError); // unique again
    EXPECT_EQ(c->scalar("select mcid from hwgl where hwid = 7").toInt(), 12);
    c->exec("insert into hwgl (hwmc, if_in, mcid) values ('XH-C', '入', 100000)");
    EXPECT_GT(c->lastInsertId(), 20); // a number given once is not given again
    EXPECT_EQ(c->scalar("select count(*) from pg_indexes where tablename = 'hwgl'").toInt(), 8);
    EXPECT_EQ(c->scalar("select count(*) from hwll").toInt(), 0); // the history starts empty

    EXPECT_EQ(files::schema::upgradeDatabase(uri), 0); // once is enough
}
