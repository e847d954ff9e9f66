// The upgrade steps against the tables a new database gets: a database of the
// first version, brought up to date on each engine, has every column, type,
// key and index of a new one, and its key counters go on after the keys it
// gave. A version whose step is missing or differs from the definition fails here.
#include "files/schema.h"
#include "support/goods.h"
#include "support/screen.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// What a database's tables are, in a form that does not depend on how each was made.
QStringList shape(db::Connection& c, Engine engine) {
    if (engine == Engine::Sqlite) {
        QStringList out = rows(c, "select m.name || ' ' || p.name || ' ' || p.type || ' ' || p.pk "
                                  "from sqlite_master m, pragma_table_info(m.name) p "
                                  "where m.type = 'table' and m.name not like 'sqlite%'");
        out += rows(c, "select l.name || ' ' || l.\"unique\" || ' ' || group_concat(i.name, ',') "
                       "from sqlite_master m, pragma_index_list(m.name) l, pragma_index_info(l.name) i "
                       "where m.type = 'table' group by l.name");
        out.sort();
        return out;
    }
    QStringList out = rows(c, "select table_name || ' ' || column_name || ' ' || data_type || ' ' || is_identity || "
                              "' ' || coalesce(character_maximum_length, 0) from information_schema.columns "
                              "where table_schema = current_schema()");
    out += rows(c, "select indexname || ' ' || indexdef from pg_indexes where schemaname = current_schema()");
    out += rows(c, "select conname || ' ' || pg_get_constraintdef(oid) from pg_constraint "
                   "where connamespace = current_schema()::regnamespace");
    out.sort();
    return out;
}

} // namespace

VELMORA_ON_EACH_ENGINE(TablesUpgrade);

TEST_P(TablesUpgrade, AFirstVersionDatabaseUpgradedHasTheTablesOfANewOne) {
    TestDb fresh;
    TestDb old;
    auto& c = old.conn();
    const qint64 unit = addUnit(c, "XH-1", "到货");
    const qint64 deleted = addUnit(c, "XH-1", "退回");
    c.exec("delete from hwgl where hwid = ?", {deleted});
    // The first version: models without a key, none of the later tables.
    c.exec("drop table hwll");
    c.exec("drop table dwxx");
    dropStockTakes(c);
    c.exec("drop table hwxh");
    c.exec("create table hwxh (xh text, type_name text, mc text, remark text)");
    c.exec("insert into hwxh (xh, type_name) values ('XH-1', '笔记本') returning xh"); // it has no key to return
    c.dialect().setVersion(c, 1);

    ASSERT_EQ(files::schema::upgradeDatabase(old.path()), 1);
    auto u = files::schema::openDatabase(old.path());
    EXPECT_EQ(shape(*u, old.engine()), shape(fresh.conn(), fresh.engine()));
    u->exec("insert into hwgl (hwmc, if_in) values ('XH-1', '入')");
    EXPECT_GT(u->lastInsertId(), deleted); // a unit's number is never given twice
    EXPECT_EQ(rows(*u, "select hwid from hwgl order by hwid").first(), QString::number(unit));
    EXPECT_EQ(rows(*u, "select xh_id, xh from hwxh"), QStringList{"1|XH-1"});
}
