// The kept stock counts as velmora-newdb makes and checks them: a version 6
// database gets them from a full count when upgraded, and --check says each
// line that differs from a full count (--mend mends it), on each engine.
#include "db/postgres.h"
#include "files/newdb.h"
#include "files/schema.h"
#include "support/goods.h"
#include "support/testdb.h"
#include "units/stockcounts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace testing_support;

namespace {

void addUnits(db::Connection& c) {
    c.exec("insert into jhdw (dwmc) values ('华联电脑')");
    c.exec("insert into hwgl (hwmc, jhid, if_in) values ('TP-X1', 1, '入'), ('tp-x1', 1, '出'), (null, 1, '入'), "
           "('', null, '入'), ('P27', null, '坏')");
}

struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

Outcome newdb(const QStringList& args) {
    Outcome r;
    r.code = files::newdb::run(args, {[&](const QString& t) { r.out += t; }, [&](const QString& t) { r.err += t; }});
    return r;
}

} // namespace

VELMORA_ON_EACH_ENGINE(StockCountsFiles);

TEST_P(StockCountsFiles, AVersion6DatabaseGetsTheCountsOfItsUnits) {
    TestDb db;
    auto& c = db.conn();
    addUnits(c);
    c.exec("drop table kcsl");
    if (db.engine() == Engine::Sqlite)
        c.exec("pragma user_version = 6");
    else
        c.exec("update velmora_meta set version = 6");

    EXPECT_THROW(files::schema::openDatabase(db.path()), db::DbError);
    EXPECT_EQ(files::schema::upgradeDatabase(db.path()), 6);
    auto u = files::schema::openDatabase(db.path());
    const qint64 none = units::stockcounts::kNoSupplier;
    EXPECT_EQ(keptCounts(*u),
              (QStringList{QString("/%1 1/1").arg(none), "/1 1/1", QString("p27/%1 1/0").arg(none), "tp-x1/1 2/1"}));
    EXPECT_TRUE(units::stockcounts::check(*u).empty());
    // One line per code and supplier, however two desks add it.
    EXPECT_THROW(u->exec("insert into kcsl (hwmc, jhid, zs, kc) values ('tp-x1', 1, 1, 1)"), db::DbError);
    EXPECT_EQ(files::schema::upgradeDatabase(db.path()), 0);
}

TEST_P(StockCountsFiles, CheckSaysEachDifferenceAndMendsThemWhenAsked) {
    TestDb db;
    auto& c = db.conn();
    addUnits(c);
    units::stockcounts::mend(c);

    Outcome r = newdb({"--check", db.path()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("的库存数与逐台清点的结果一致\n")) << r.out.toStdString();

    // Units written by something that forgot the counts.
    c.exec("insert into hwgl (hwmc, jhid, if_in) values ('TP-X1', 1, '入'), ('T14', 7, '出')");
    const QString differences = "型号 t14，进货单位 7：记录 共 0 台、在库 0 台，实有 共 1 台、在库 0 台\n"
                                "型号 tp-x1，华联电脑（1）：记录 共 2 台、在库 1 台，实有 共 3 台、在库 2 台\n";
    r = newdb({"--check", db.path()});
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.out.startsWith(differences)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("有 2 处与逐台清点的结果不符，可用 velmora-newdb --check --mend"))
        << r.out.toStdString();
    EXPECT_EQ(keptCounts(c).size(), 4); // a check changes nothing

    r = newdb({"--check", "--mend", db.path()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(differences)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("已修正")) << r.out.toStdString();
    r = newdb({"--check", db.path()});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
}

// The server's lower() folds letters beyond ASCII that the file's leaves
// alone: --copy counts the units again there, where two of the file's lines
// are one.
TEST(StockCountsCopy, TheServerCountsTheUnitsAgainByItsOwnLowerCase) {
    if (serverUri().isEmpty())
        GTEST_SKIP() << "no test server (VELMORA_TEST_PG)";
    TestDb file(Engine::Sqlite);
    auto& f = file.conn();
    f.exec("insert into hwgl (hwmc, jhid, if_in) values ('Ä1', 1, '入'), ('ä1', 1, '入'), ('X1', 1, '出')");
    units::stockcounts::mend(f);
    EXPECT_EQ(keptCounts(f), (QStringList{"x1/1 1/0", "Ä1/1 1/1", "ä1/1 1/1"}));

    const QString name = QString("velmora_counts_copy_%1").arg(getpid());
    auto admin = db::openPostgres(serverUri());
    admin->exec(QString("DROP DATABASE IF EXISTS %1").arg(name));
    admin->exec(QString("CREATE DATABASE %1").arg(name));
    const QString uri = serverUri() + "&dbname=" + name;
    Outcome r = newdb({"--copy", file.path(), uri});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    {
        auto s = files::schema::openDatabase(uri);
        EXPECT_EQ(keptCounts(*s), (QStringList{"x1/1 1/0", "ä1/1 2/2"}));
        EXPECT_TRUE(units::stockcounts::check(*s).empty());
    }
    admin->exec(QString("DROP DATABASE %1 WITH (FORCE)").arg(name));
}
