// What a desk on a server lives through: the server restarted between two
// statements or under a transaction, a server that is down, a server process
// that stops answering. Each test runs a server of its own, which it stops,
// starts and freezes; the suite's shared server is never touched.
#include "data/dataset.h"
#include "data/tablewriter.h"
#include "db/postgres.h"
#include "files/schema.h"
#include "support/privateserver.h"
#include "support/testdb.h"

#include <functional>
#include <gtest/gtest.h>
#include <signal.h>

using testing_support::PrivateServer;

namespace {

class ServerFaults : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.available())
            GTEST_SKIP() << "no PostgreSQL server installed";
        uri = server.makeDatabase();
        // The server as messages name it: its socket folder and the database.
        name = db::openPostgres(uri)->fileName();
    }
    PrivateServer server;
    QString uri;
    QString name;
};

db::DbError failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const db::DbError& e) {
        return e;
    }
    return db::DbError("accepted");
}

// A server process stopped as a hung machine would be, and let go again
// whatever the test found.
class Frozen {
public:
    explicit Frozen(qint64 pid) : pid_(static_cast<pid_t>(pid)) { ::kill(pid_, SIGSTOP); }
    ~Frozen() { ::kill(pid_, SIGCONT); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;

private:
    pid_t pid_;
};

// A short wait limit while a scope lasts.
class Limit {
public:
    explicit Limit(int ms) { db::setBusyWaitLimit(ms); }
    ~Limit() { db::setBusyWaitLimit(30000); }
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;
};

const QString kReconnects = QStringLiteral("；下次操作时会自动重新连接");

} // namespace

TEST_F(ServerFaults, ARestartBetweenTwoStatementsIsMetByConnectingAgainWithTheListsStillGuarded) {
    auto c = files::schema::openDatabase(uri);
    c->exec("insert into cktype (type_name) values ('笔记本'), ('台式机'), ('服务器')");
    auto byName = c->prepare("select type_id from cktype where type_name = ?");
    byName->bind(1, "台式机");
    ASSERT_TRUE(byName->step());
    byName->reset();
    data::DataSet list(*c);
    list.setSql("select * from cktype order by type_id");
    list.setTable("cktype", "type_id");
    list.open();
    const qint64 before = c->scalar("select pg_backend_pid()").toInt();

    server.stop();
    server.start();

    // The statement prepared before the restart runs again, prepared anew.
    byName->bind(1, "台式机");
    ASSERT_TRUE(byName->step());
    EXPECT_EQ(byName->int64(0), 2);
    EXPECT_NE(c->scalar("select pg_backend_pid()").toInt(), before);
    // The list read before goes on: a row changed meanwhile at another desk is
    // not overwritten, the others are written.
    files::schema::openDatabase(uri)->exec("update cktype set type_name = '工作站' where type_id = 3");
    list.setCurrentRow(2);
    list.setValue("type_name", "服务器 X");
    EXPECT_THROW(list.post(), data::StaleRow);
    list.cancel();
    list.setCurrentRow(0);
    list.setValue("type_name", "笔记本电脑");
    list.post();
    EXPECT_EQ(c->scalar("select type_name from cktype where type_id = 1").toString(), "笔记本电脑");
    EXPECT_EQ(c->scalar("select type_name from cktype where type_id = 3").toString(), "工作站");
}

TEST_F(ServerFaults, ATransactionCutOffIsRolledBackSaidSoAndNotWrittenHalfOnANewConnection) {
    auto c = files::schema::openDatabase(uri);
    {
        db::Transaction tx(*c);
        c->exec("insert into cktype (type_name) values ('笔记本')");
        server.stop();
        const db::DbError e = failureOf([&] { c->exec("insert into cktype (type_name) values ('台式机')"); });
        EXPECT_EQ(e.kind(), db::DbErrorKind::Lost);
        EXPECT_EQ(e.text(),
                  "与数据库服务器 " + name + " 的连接已断开，这次操作没有完成，其中的修改已由服务器撤销" + kReconnects);
        server.start();
        // The rest of the transaction would be written without its start.
        EXPECT_EQ(failureOf([&] { c->exec("insert into cktype (type_name) values ('服务器')"); }).text(), e.text());
        EXPECT_EQ(failureOf([&] { tx.commit(); }).text(), e.text());
    }
    EXPECT_EQ(c->scalar("select count(*) from cktype").toInt(), 0);
    c->exec("insert into cktype (type_name) values ('工作站')");
    EXPECT_EQ(c->scalar("select count(*) from cktype").toInt(), 1);
}

TEST_F(ServerFaults, WhileTheServerIsDownEachCommandSaysSoAndTheFirstAfterItWorks) {
    auto c = files::schema::openDatabase(uri);
    server.stop();
    // The loss is said once; then that the server cannot be reached.
    const auto tried = [&] { return failureOf([&] { c->scalar("select count(*) from cktype"); }).text(); };
    EXPECT_EQ(tried(),
              "与数据库服务器 " + name + " 的连接已断开，重新连接也没有成功，请检查服务器是否已启动、网络是否通畅");
    EXPECT_EQ(tried(), "无法连接数据库服务器 " + name + "，请检查服务器是否已启动、网络是否通畅");
    server.start();
    EXPECT_EQ(c->scalar("select count(*) from cktype").toInt(), 0);
}

TEST_F(ServerFaults, AStatementAFrozenServerProcessLeavesUnansweredEndsAtTheLimit) {
    auto c = files::schema::openDatabase(uri);
    const QString insert = "insert into cktype (type_name) values (?)";
    const QString count = "select count(*) from cktype";
    // What each statement may have left behind is said as far as it is known.
    struct Case {
        const char* what;
        std::function<void()> before; // runs before the process is stopped
        std::function<void()> run;
        QString outcome;
    } cases[] = {
        {"a read", [] {}, [&] { c->scalar(count); }, "，这次操作没有完成"},
        {"a write in a transaction", [&] { c->begin(); }, [&] { c->exec(insert, {"台式机"}); },
         "，这次操作没有完成，其中的修改已由服务器撤销"},
        {"the commit",
         [&] {
             c->begin();
             c->exec(insert, {"服务器"});
         },
         [&] { c->commit(); }, "，无法确定这次修改是否已经保存，请重新查看数据"},
        {"a write on its own", [] {}, [&] { c->exec(insert, {"工作站"}); },
         "，无法确定这次修改是否已经保存，请重新查看数据"},
    };
    for (const Case& k : cases) {
        // Prepared on this connection first, so that the statement itself meets the frozen process.
        c->scalar(count);
        c->exec(insert, {"笔记本"});
        k.before();
        const qint64 pid = c->scalar("select pg_backend_pid()").toInt();
        db::DbError e("accepted");
        {
            const Frozen frozen(pid);
            const Limit limit(300);
            e = failureOf(k.run);
        }
        EXPECT_EQ(e.kind(), db::DbErrorKind::Lost) << k.what;
        EXPECT_EQ(e.text(), "数据库服务器 " + name + " 在 0.3 秒内没有应答" + k.outcome + kReconnects) << k.what;
        c->rollback(); // as a transaction guard does
        EXPECT_NE(c->scalar("select pg_backend_pid()").toInt(), pid) << k.what;
    }
    EXPECT_EQ(c->scalar("select count(*) from cktype where type_name = '台式机'").toInt(), 0);
}
