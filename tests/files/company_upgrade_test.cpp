// A database of version 4 (before the company's details) brought up to date
// on each engine: the one-row table added, empty, every unit kept; a copy to
// the server brings the row along.
#include "files/schema.h"
#include "files/server.h"
#include "support/goods.h"
#include "support/screen.h"
#include "support/testdb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

VELMORA_ON_EACH_ENGINE(CompanyUpgrade);

TEST_P(CompanyUpgrade, AVersion4DatabaseGetsAnEmptyCompanyTableAndKeepsItsUnits) {
    TestDb db;
    auto& c = db.conn();
    const qint64 unit = addUnit(c, "XH-1", "到货");
    c.exec("drop table dwxx");
    testing_support::dropStockTakes(c);
    if (db.engine() == Engine::Sqlite)
        c.exec("pragma user_version = 4");
    else
        c.exec("update velmora_meta set version = 4");

    EXPECT_THROW(files::schema::openDatabase(db.path()), db::DbError);
    EXPECT_EQ(files::schema::upgradeDatabase(db.path()), 4);
    auto u = files::schema::openDatabase(db.path());
    EXPECT_EQ(u->scalar("select count(*) from dwxx").toInt(), 0);
    EXPECT_EQ(rows(*u, "select hwid, remark from hwgl"), QStringList{QString("%1|到货").arg(unit)});
    u->exec(
        "insert into dwxx (dwmc, address, tel) values ('杭州维摩拉电子有限公司', '文三路 398 号', '0571-88776655')");
    EXPECT_THROW(u->exec("insert into dwxx (dwmc) values (?)", {QString(61, 'x')}), db::DbError);
    EXPECT_EQ(files::schema::upgradeDatabase(db.path()), 0);
}
