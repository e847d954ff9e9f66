// The server engine's text work, which needs no server: its URIs and their
// passwords, the SQL it sends, and the sentences for libpq's words and the
// server's refusals.
#include "db/pgsql.h"
#include "db/pgstates.h"
#include "db/pgwords.h"
#include "db/postgres.h"

#include <gtest/gtest.h>

TEST(ServerUri, TellsAServerFromAFile) {
    EXPECT_TRUE(db::isServerUri("postgresql://desk1@server/velmora"));
    EXPECT_TRUE(db::isServerUri("postgres://server"));
    EXPECT_FALSE(db::isServerUri("ck.mdb"));
    EXPECT_FALSE(db::isServerUri("/srv/share/postgresql/ck.mdb"));
    EXPECT_EQ(db::serverName("postgresql://desk1@server.example:5433/velmora"), "server.example:5433/velmora");
    EXPECT_EQ(db::serverName("postgresql://server/velmora"), "server/velmora");
}

TEST(ServerUri, APasswordIsNeverShownAndAMalformedUriIsToldItsFault) {
    struct Case {
        QString uri;
        QString shown;  // what a command the user is told to run holds
        QString server; // how messages name the server
        QString fault;  // the URI's own fault, after "有误："
    } cases[] = {
        {"postgresql://desk1:S3cr3t@server:5433/velmora", "postgresql://desk1@server:5433/velmora",
         "server:5433/velmora", ""},
        {"postgresql://desk1:S3cr3t@/velmora?host=/run/pg&sslmode=require",
         "postgresql://desk1@/velmora?host=/run/pg&sslmode=require", "/run/pg/velmora", ""},
        {"postgresql://desk1@server/velmora?password=S3cr3t&connect_timeout=5",
         "postgresql://desk1@server/velmora?connect_timeout=5", "server/velmora", ""},
        {"postgres://desk1:S3%2Fcr3t@server/velmora", "postgres://desk1@server/velmora", "server/velmora", ""},
        {"postgresql://desk1:S3cr%zz3t@server/velmora", "postgresql://desk1@server/velmora",
         "postgresql://desk1@server/velmora", "% 后应为两位十六进制数字，且不能是 %00"},
        {"postgresql://desk1:S3cr3t@server/velmora?hots=/run/pg", "postgresql://desk1@server/velmora?hots=/run/pg",
         "postgresql://desk1@server/velmora?hots=/run/pg", "没有名为 hots 的参数"},
        {"postgresql://desk1:S3cr3t@server/velmora?host", "postgresql://desk1@server/velmora?host",
         "postgresql://desk1@server/velmora?host", "参数 host 应写作“名称=值”"},
        {"postgresql://desk1:S3cr3t@[::1/velmora", "postgresql://desk1@[::1/velmora", "postgresql://desk1@[::1/velmora",
         "IPv6 地址应写在一对方括号“[ ]”中"},
        {"postgresq://desk1:S3cr3t@server/velmora", "postgresq://desk1@server/velmora",
         "postgresq://desk1@server/velmora", "应以 postgresql:// 或 postgres:// 开头"},
    };
    for (const Case& c : cases) {
        const std::string at = c.uri.toStdString();
        EXPECT_TRUE(db::isServerUri(c.uri)) << at;
        EXPECT_EQ(db::withoutPassword(c.uri), c.shown) << at;
        EXPECT_EQ(db::serverName(c.uri), c.server) << at;
        const QString fault = db::uriFault(c.uri);
        EXPECT_EQ(fault, c.fault.isEmpty() ? QString() : "数据库连接 URI " + c.shown + " 有误：" + c.fault) << at;
        if (!c.fault.isEmpty()) {
            // Opening it says the same, and its log line keeps no password either.
            try {
                db::openPostgres(c.uri);
                ADD_FAILURE() << "opened " << at;
            } catch (const db::DbError& e) {
                EXPECT_EQ(e.text(), fault) << at;
                EXPECT_FALSE(e.engineText().contains("S3cr")) << e.engineText().toStdString();
            }
        }
    }
    EXPECT_EQ(db::withoutPassword("host=server password='S3 cr3t' dbname=velmora"), "host=server dbname=velmora");
    EXPECT_EQ(db::withoutPassword("ck.mdb"), "ck.mdb");
    EXPECT_EQ(db::withoutPassword("--copy=postgres://desk1:S3cr3t@server/velmora"),
              "--copy=postgres://desk1@server/velmora");
    EXPECT_FALSE(db::isServerUri("file:ck.mdb?mode=ro"));
}

TEST(ServerSql, MarksBecomeNumberedOutsideQuotesAndComments) {
    struct Case {
        QString sql;
        QByteArray sent;
        int count;
    } cases[] = {
        {"select * from hwgl where txm = ? and hwmc = ?", "select * from hwgl where txm = $1 and hwmc = $2", 2},
        {"select '?' || ? from t", "select '?' || $1 from t", 1},
        {"select \"a?\" from t where x = ?", "select \"a?\" from t where x = $1", 1},
        {"select 1 -- why?\nwhere x = ?", "select 1 -- why?\nwhere x = $1", 1},
        {"select 'it''s ?' , ?", "select 'it''s ?' , $1", 1},
        {"select 'open ?", "select 'open ?", 0},
    };
    for (const Case& c : cases) {
        int count = -1;
        EXPECT_EQ(db::pg::numbered(c.sql, count), c.sent) << c.sql.toStdString();
        EXPECT_EQ(count, c.count) << c.sql.toStdString();
    }
}

TEST(ServerSql, WhatAStatementMayLeaveBehindAndTheKeyAnInsertReturns) {
    using db::pg::Sort;
    struct Case {
        QString sql;
        Sort sort;
        bool planned;
        QString key;
    } cases[] = {
        {"  SELECT 1", Sort::Read, true, ""},
        {"(select 1) union (select 2)", Sort::Read, true, ""},
        {"begin", Sort::Read, false, ""},
        {"ROLLBACK", Sort::Read, false, ""},
        {"commit", Sort::Commit, false, ""},
        {"END", Sort::Commit, false, ""},
        {"update hwgl set if_in = 0", Sort::Write, true, ""},
        {"with t as (select 1) delete from hwgl", Sort::Write, true, ""},
        {"create table x (a int)", Sort::Write, false, ""},
        {"insert into hwxh (xh) values (?)", Sort::Write, true, "xh_id"},
        {"INSERT INTO \"cktype\" (type_name) values (?)", Sort::Write, true, "type_id"},
        {"insert into hwxh (xh) values (?) returning xh_id", Sort::Write, true, ""},
        {"insert into no_such_table (a) values (?)", Sort::Write, true, ""},
    };
    for (const Case& c : cases) {
        const std::string at = c.sql.toStdString();
        EXPECT_EQ(db::pg::sortOf(c.sql), c.sort) << at;
        EXPECT_EQ(db::pg::isPlanned(c.sql), c.planned) << at;
        EXPECT_EQ(db::pg::insertedKey(c.sql), c.key) << at;
    }
}

TEST(ServerWords, ARefusalReadsAsTheFileEngineSaysIt) {
    using db::DbErrorKind;
    struct Case {
        QString state, constraint, table, column, detail;
        QString text;
        DbErrorKind kind;
    } cases[] = {
        {"23505", "hwxh_xh", "hwxh", "", "Key (xh)=(X-1) already exists.", "型号不能重复", DbErrorKind::Duplicate},
        // A key the schema does not name as an index: the detail names the column.
        {"23505", "hwxh_pkey", "hwxh", "", "Key (xh_id)=(7) already exists.", "序号不能重复", DbErrorKind::Duplicate},
        {"23502", "", "hwxh", "xh", "", "型号不能为空", DbErrorKind::Other},
        {"23514", "型号 最多 20 个字符", "hwxh", "", "", "型号最多20个字符", DbErrorKind::Width},
        {"23503", "", "", "", "", "数据库拒绝了这项修改", DbErrorKind::Other},
        {"40P01", "", "", "", "", "数据库正忙：其他操作员正在写入，请稍后再试", DbErrorKind::Busy},
        {"57014", "", "", "", "", "数据库正忙：其他操作员正在写入，请稍后再试", DbErrorKind::Busy},
        {"25006", "", "", "", "", "数据库文件只读，不能保存修改", DbErrorKind::ReadOnly},
        {"53100", "", "", "", "", "磁盘已满，不能保存修改", DbErrorKind::DiskFull},
        {"42P01", "", "", "", "", "数据库操作失败（错误代码 42P01）", DbErrorKind::Other},
        {"", "", "", "", "", "数据库操作失败（错误代码 ?）", DbErrorKind::Other},
    };
    for (const Case& c : cases) {
        const db::pg::Refusal r = db::pg::refusal(c.state, c.constraint, c.table, c.column, c.detail);
        EXPECT_EQ(r.text, c.text) << c.state.toStdString();
        EXPECT_EQ(r.kind, c.kind) << c.state.toStdString();
    }
}

TEST(ServerWords, AFailedConnectionIsToldByWhatLibpqSaid) {
    const QString uri = "postgresql://desk1:S3cr3t@server/velmora";
    struct Case {
        QString words;
        bool needsPassword;
        bool again;
        QString text;
    } cases[] = {
        {"connection to server failed: fe_sendauth: no password supplied", true, false,
         "数据库服务器 server/velmora 拒绝了登录，请检查用户名和密码"},
        {"FATAL:  password authentication failed for user \"desk1\"", false, false,
         "数据库服务器 server/velmora 拒绝了登录，请检查用户名和密码"},
        {"FATAL:  role \"desk1\" does not exist", false, true,
         "数据库服务器 server/velmora 拒绝了登录，请检查用户名和密码"},
        {"FATAL:  database \"velmora\" does not exist", false, false, "数据库服务器 server/velmora 上没有这个数据库"},
        {"Connection refused", false, true,
         "与数据库服务器 server/velmora 的连接已断开，重新连接也没有成功，请检查服务器是否已启动、网络是否通畅"},
        {"Connection refused", false, false,
         "无法连接数据库服务器 server/velmora，请检查服务器是否已启动、网络是否通畅"},
        {"invalid sslmode value: \"sometimes\"", false, false,
         "数据库连接 URI postgresql://desk1@server/velmora 有误：参数 sslmode 的值 sometimes 无效"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::pg::connectFailure(uri, c.words, "server/velmora", c.needsPassword, c.again), c.text)
            << c.words.toStdString();
}
