// A database of version 5 (before the stock-takes) brought up to date on each
// engine: the three tables added empty, the operators kept with no right of
// 盘点 until it is given.
#include "files/schema.h"
#include "support/goods.h"
#include "support/screen.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace testing_support;

VELMORA_ON_EACH_ENGINE(StockTakeUpgrade);

TEST_P(StockTakeUpgrade, AVersion5DatabaseGetsEmptyCountsAndOperatorsWithoutTheRight) {
    TestDb db;
    auto& c = db.conn();
    const qint64 unit = addUnit(c, "XH-1", "到货");
    dropStockTakes(c);
    c.exec("insert into operator (op_code, op_name, czy) values ('001', '张三', '有')");
    if (db.engine() == Engine::Sqlite)
        c.exec("pragma user_version = 5");
    else
        c.exec("update velmora_meta set version = 5");

    EXPECT_THROW(files::schema::openDatabase(db.path()), db::DbError);
    EXPECT_EQ(files::schema::upgradeDatabase(db.path()), 5);
    auto u = files::schema::openDatabase(db.path());
    for (const char* t : {"pd", "pdmx", "pdsm"})
        EXPECT_EQ(u->scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 0) << t;
    EXPECT_EQ(rows(*u, "select op_code, czy, coalesce(pd, '-') from operator"), QStringList{"001|有|-"});
    EXPECT_EQ(rows(*u, "select hwid, remark from hwgl"), QStringList{QString("%1|到货").arg(unit)});
    // The new tables hold to their widths and a model is one line of a count.
    u->exec("update operator set pd = '有'");
    EXPECT_THROW(u->exec("update operator set pd = '有有有'"), db::DbError);
    u->exec("insert into pdmx (pdid, hwmc, zmsl, spsl) values (1, 'XH-1', 1, 0)");
    EXPECT_THROW(u->exec("insert into pdmx (pdid, hwmc, zmsl, spsl) values (1, 'xh-1', 1, 0)"), db::DbError);
    EXPECT_EQ(files::schema::upgradeDatabase(db.path()), 0);
}
