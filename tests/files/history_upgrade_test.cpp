// A database of version 3 (before the units' history) brought up to date, on
// each engine: the history table and its indexes added, empty, every row kept,
// and the units' index by supplier added.
#include "core/schema.h"
#include "data/unithistory.h"
#include "files/schema.h"
#include "support/goods.h"
#include "support/screen.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace testing_support;

VELMORA_ON_EACH_ENGINE(HistoryUpgrade);

TEST_P(HistoryUpgrade, AVersion3DatabaseGetsAnEmptyHistoryAndKeepsItsUnits) {
    TestDb db;
    auto& c = db.conn();
    const qint64 unit = addUnit(c, "XH-1", "到货");
    addUnit(c, "XH-1");
    // As version 3 left it: no history, no index by supplier, the older version mark.
    c.exec("drop table hwll");
    c.exec("drop table dwxx"); // came with version 5
    testing_support::dropStockTakes(c);
    c.exec("drop index hwgl_supplier");
    if (db.engine() == Engine::Sqlite)
        c.exec("pragma user_version = 3");
    else
        c.exec("update velmora_meta set version = 3");

    try {
        files::schema::openDatabase(db.path());
        ADD_FAILURE() << "a version-3 database was opened";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains("(3)")) << e.text().toStdString();
    }
    EXPECT_EQ(files::schema::upgradeDatabase(db.path()), 3);

    auto u = files::schema::openDatabase(db.path());
    EXPECT_EQ(u->scalar("select count(*) from hwll").toInt(), 0);
    EXPECT_EQ(rows(*u, "select hwid, hwmc, remark from hwgl order by hwid"),
              (QStringList{QString("%1|XH-1|到货").arg(unit), QString("%1|XH-1|<null>").arg(unit + 1)}));
    QStringList indexes;
    for (const core::schema::Index& ix : core::schema::indexes())
        if (QString(ix.table) == "hwll" || QString(ix.name) == "hwgl_supplier")
            indexes << ix.name;
    EXPECT_EQ(indexes.size(), 4);
    const QString listed = db.engine() == Engine::Sqlite
                               ? "select name from sqlite_master where type = 'index' and "
                                 "(tbl_name = 'hwll' or name = 'hwgl_supplier') and name not like 'sqlite%' "
                                 "order by name"
                               : "select indexname from pg_indexes where (tablename = 'hwll' "
                                 "or indexname = 'hwgl_supplier') and indexname <> 'hwll_pkey' order by indexname";
    indexes.sort();
    EXPECT_EQ(rows(*u, listed), indexes);

    // The history starts with the next change.
    {
        db::Transaction tx(*u);
        u->exec("update hwgl set remark = '已升级' where hwid = ?", {unit});
        data::UnitHistory(*u).record(core::codes::UnitEvent::Correction, unit, "备注：到货 → 已升级");
        tx.commit();
    }
    EXPECT_EQ(rows(*u, "select hwid, cz, hwmc, nr from hwll"),
              QStringList{QString("%1|修改|XH-1|备注：到货 → 已升级").arg(unit)});
    EXPECT_EQ(files::schema::upgradeDatabase(db.path()), 0); // once is enough
}
