// Every path that writes a goods unit leaves its record in the units' history,
// in the same transaction: one case per path and event, and the writes that
// are refused or rolled back, which leave none.
#include "history.h"
#include "outbound/issuer.h"
#include "stockin/registration.h"
#include "stockin/rkgl.h"
#include "storesales/mc.h"
#include "storesales/sales.h"
#include "storesales/seller.h"
#include "support/goods.h"
#include "units/stockcounts.h"

#include <QAction>

#include <functional>

using namespace testing_support;
using history_test::goodsList;
using history_test::lastRecord;
using history_test::records;
using history_test::typeInto;

namespace {

// Four units: 1 in stock, 2 issued to a dealer, 3 sold under the one sale, 4
// taken in today; written without records, so a case sees only its own.
struct Store {
    // Each case builds its own Store, so the unit numbers 1 to 4 and the sale number are the same
    // in every case.
    TestDb db;
    ScriptedPrompter prompts;
    qint64 sale = 0;

    Store() {
        auto& c = db.conn();
        c.exec("insert into hwxh (xh, type_name) values ('XH-1', '笔记本')");
        c.exec("insert into jhdw (dwmc) values ('华联电脑')");
        // The second dealer, A店, is added with "mc"; the sale and unit 3's customer "A店:张三" are
        // made under that name.
        addJxs(c, "杭州华联", "杭州");
        addJxs(c, "A店", "杭州", "mc");
        sale = addSale(c, "张三");
        // Unit 1, in stock, is the lowest unit in stock, so a dealer issue or a store sale takes
        // it.
        addUnit(c, "XH-1");
        c.exec("insert into hwgl (hwmc, if_in, rkrq, jhid, txm, pjh, khmc, ckrq) "
               "values ('XH-1', '出', ?, 1, 'TX-2', 'PJ-2', '杭州华联', ?)",
               {QDate(2024, 3, 1), QDate(2024, 4, 2)});
        c.exec("insert into hwgl (hwmc, if_in, rkrq, jhid, txm, khmc, ckrq, mcid) "
               "values ('XH-1', '出', ?, 1, 'TX-3', 'A店:张三', ?, ?)",
               {QDate(2024, 3, 1), QDate(2024, 4, 5), sale});
        // Unit 4 is dated today; its delete record below gives 入库日期 as today().
        c.exec("insert into hwgl (hwmc, if_in, rkrq, jhid) values ('XH-1', '入', ?, 1)", {QDate::currentDate()});
        // The desk is set only after the fixture's writes, so every record a case makes carries
        // zs01 张三 前台一号.
        history_test::atDesk();
    }
    // The whole state a refused write must leave alone: every unit row and every sale row,
    // compared as text.
    QStringList file() {
        return rows(db.conn(), "select * from hwgl order by hwid") + rows(db.conn(), "select * from mcxs");
    }
};

void press(QWidget& w, const char* name) {
    // The click runs the button's handler; processing events lets whatever it posts finish before
    // the test reads the database.
    w.findChild<QPushButton*>(name)->click();
    QApplication::processEvents();
}

// Registers two XH-9 units, which get numbers 5 and 6 after the fixture's four.
void registerTwo(Store& t) {
    data::DataSet units(t.db.conn());
    units.setSql("select * from hwgl where 1=2");
    units.setTable("hwgl", "hwid");
    units.open();
    stockin::registerUnits(units, {"XH-9", 1, "2", QDate(2024, 5, 6), "整柜"});
}

// ISO date, the same form the records use for 入库日期.
QString today() { return QDate::currentDate().toString(Qt::ISODate); }

} // namespace

VELMORA_ON_EACH_ENGINE(HistoryOfEveryPath);

TEST_P(HistoryOfEveryPath, EachWriteOfAUnitLeavesItsRecord) {
    struct Case {
        const char* path;
        std::function<void(Store&)> act;
        QStringList recorded; // %1: the sale's number
    };
    // A delete record spells out every non-empty value of the unit, here all of unit 2's.
    const QString removed2 = "删除|2|XH-1|TX-2|PJ-2|杭州华联|出|条形码：TX-2；货物型号：XH-1；入库日期：2024-03-01；"
                             "出库日期：2024-04-02；进货商序号：1；出入库：出；客户名称：杭州华联；票据号：PJ-2";
    const Case cases[] = {
        {"stock-in",
         registerTwo,
         {"入库|5|XH-9||||入|入库日期：2024-05-06；进货商序号：1；备注：整柜",
          "入库|6|XH-9||||入|入库日期：2024-05-06；进货商序号：1；备注：整柜"}},
        {"dealer issue",
         [](Store& t) {
             // The bar code is given with spaces and recorded as "TX-9"; unit 1, the lowest in
             // stock, is the one issued.
             outbound::Issuer(t.db.conn()).issue({"XH-1", " TX-9 ", "PJ-9", "杭州华联", "发顺丰", QDate(2024, 4, 3)});
         },
         {"出库|1|XH-1|TX-9|PJ-9|杭州华联|出|出库日期：2024-04-03；备注：发顺丰"}},
        {"dealer issue taken back",
         [](Store& t) {
             // A take-back record lists each field it clears or changes as old → new.
             EXPECT_TRUE(outbound::Issuer(t.db.conn()).cancel({2, {}}));
         },
         {"取消出库|2|XH-1||||入|条形码：TX-2 → （空）；出库日期：2024-04-02 → （空）；出入库：出 → 入；"
          "客户名称：杭州华联 → （空）；票据号：PJ-2 → （空）"}},
        {"store sale",
         [](Store& t) {
             // A store sale puts shop and buyer together as the customer, "A店:李四", and records the
             // sale's number, which is filled in for %1 below.
             storesales::Seller(t.db.conn())
                 .sell({"XH-1", t.sale, "A店", "李四", "0571-1", "西湖路1号", QDate(2024, 4, 5)});
         },
         {"卖场销售|1|XH-1|||A店:李四|出|卖场序号：%1；出库日期：2024-04-05；客户电话：0571-1；客户地址：西湖路1号"}},
        {"store sale taken back in the sale window",
         [](Store& t) {
             Screen<TmcFrm> s(t.db.conn());
             // The action takes back unit 3, the sale's only unit.
             s.get<QAction>("nn1")->trigger();
         },
         {"卖场取消|3|XH-1||||入|条形码：TX-3 → （空）；出库日期：2024-04-05 → （空）；出入库：出 → 入；"
          "客户名称：A店:张三 → （空）"}},
        {"sale deleted, its units returned",
         [](Store& t) {
             Screen<TmcFrm> s(t.db.conn());
             // Deleting the sale returns its units to stock, each with a 退回 record naming the
             // sale.
             s.press("btnDel");
         },
         {"退回|3|XH-1|TX-3||A店:张三|入|卖场序号：%1"}},
        {"correction in the goods list",
         [](Store& t) {
             // Two fields changed in one save give one record with both changes, joined by ；.
             auto w = goodsList(t.db.conn(), "TX-2");
             typeInto(*w, "edtTxm", "TX-22");
             typeInto(*w, "edtRemark", "换新");
             press(*w, "btnSave");
         },
         {"修改|2|XH-1|TX-22|PJ-2|杭州华联|出|条形码：TX-2 → TX-22；备注：（空） → 换新"}},
        {"correction in a sale's units grid",
         [](Store& t) {
             Screen<TmcFrm> s(t.db.conn());
             // Row 0, column 2 of the sale's units grid is where the bar-code number is typed;
             // unit 3 had none, hence （空） → PJ-3.
             type(s.grid("DBGrid2"), 0, 2, "PJ-3");
             s.press("btnSave");
         },
         {"修改|3|XH-1|TX-3|PJ-3|A店:张三|出|票据号：（空） → PJ-3"}},
        {"deleted in the goods list",
         [](Store& t) {
             auto w = goodsList(t.db.conn(), "TX-2");
             press(*w, "btnDel");
         },
         {removed2}},
        {"deleted in the stock-in window",
         [](Store& t) {
             Screen<TrkglFrm> s(t.db.conn());
             // The stock-in window deletes unit 4, the unit taken in today.
             s.press("btnDel");
         },
         {"删除|4|XH-1||||入|货物型号：XH-1；入库日期：" + today() + "；进货商序号：1；出入库：入"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Store t;
        // Without this, the fixture's units, inserted directly without counts, would show as
        // differences before the case had written anything.
        units::stockcounts::mend(t.db.conn()); // the fixture's units, written by hand, counted
        // Record times are stored to the whole second (checked below: msec is 0), so a time cut
        // down to its second can fall up to a second before the action started; for example, a
        // start at 12:00:00.400 is recorded as 12:00:00.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
        c.act(t);
        const QDateTime after = QDateTime::currentDateTime();
        // The kept stock counts moved with the unit, in the same transaction.
        EXPECT_TRUE(units::stockcounts::check(t.db.conn()).empty())
            << units::stockcounts::describe(t.db.conn(), units::stockcounts::check(t.db.conn()))
                   .join("\n")
                   .toStdString();
        // Only a confirmation, such as one for a delete, may be shown; any other prompt means the
        // write did not go through cleanly.
        EXPECT_TRUE(t.prompts.shown.empty() || t.prompts.shown.front().kind == ScriptedPrompter::Kind::Confirm)
            << t.prompts.last().toStdString();
        QStringList expected;
        // Only records that name the sale get its number; the others are compared as written.
        for (const QString& r : c.recorded)
            expected << (r.contains("%1") ? r.arg(t.sale) : r);
        EXPECT_EQ(records(t.db.conn()), expected);
        // Who, where and when, to the second.
        for (auto st = t.db.conn().prepare("select op_code, op_name, gzz, czsj from hwll"); st->step();) {
            EXPECT_EQ(st->value(0).toString() + "|" + st->value(1).toString() + "|" + st->value(2).toString(),
                      "zs01|张三|前台一号");
            const QDateTime at = st->value(3).toDateTime();
            EXPECT_TRUE(at >= before && at <= after) << at.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(at.time().msec(), 0);
        }
    }
}

// A write refused because another desk changed the unit first, or rolled
// back because its record could not be written (or its change not made),
// leaves the file as it was: no record without its change, no change without
// its record.
TEST_P(HistoryOfEveryPath, ARefusedOrRolledBackWriteLeavesNoRecord) {
    struct Case {
        const char* what;
        // Makes the conditions, calls mark() when the file is as it must stay, then writes.
        std::function<void(Store&, db::Connection& other, const std::function<void()>& mark)> run;
    };
    // Makes the test database refuse inserts into hwll, so a write fails at the point where its
    // record would be added.
    const auto refuseRecords = [](Store& t) { t.db.refuse("no_records", "insert", "hwll"); };
    const Case cases[] = {
        {"stale correction in the goods list",
         [](Store& t, db::Connection& other, const auto& mark) {
             // The goods list reads unit 2 before the other desk changes it, so the later save
             // works on old values and must be refused.
             auto w = goodsList(t.db.conn(), "TX-2");
             other.exec("update hwgl set khmc = '另一台' where hwid = 2");
             mark();
             typeInto(*w, "edtRemark", "本台");
             press(*w, "btnSave");
         }},
        {"stale delete in the goods list",
         [](Store& t, db::Connection& other, const auto& mark) {
             auto w = goodsList(t.db.conn(), "TX-2");
             other.exec("update hwgl set pjh = 'PJ-X' where hwid = 2");
             mark();
             press(*w, "btnDel");
         }},
        {"stale dealer take-back",
         [](Store& t, db::Connection& other, const auto& mark) {
             // Holds the checked columns as text, read before the other desk's change, so they no
             // longer match the row when cancel compares them and the take-back returns false.
             outbound::IssuedUnit unit{2, {}};
             for (const QString& col : outbound::Issuer::checkedColumns())
                 unit.read.push_back(t.db.conn().scalar("select " + col + " || '' from hwgl where hwid = 2"));
             other.exec("update hwgl set khmc = '另一台' where hwid = 2");
             mark();
             EXPECT_FALSE(outbound::Issuer(t.db.conn()).cancel(unit));
         }},
        {"stale take-back in the sale window",
         [](Store& t, db::Connection& other, const auto& mark) {
             Screen<TmcFrm> s(t.db.conn());
             other.exec("update hwgl set pjh = 'PJ-X' where hwid = 3");
             mark();
             s.get<QAction>("nn1")->trigger();
         }},
        {"dealer issue whose record is refused",
         [&](Store& t, db::Connection&, const auto& mark) {
             refuseRecords(t);
             mark();
             // The refused record makes the issue throw, and the unit it would have taken must
             // stay in stock.
             EXPECT_THROW(outbound::Issuer(t.db.conn()).issue({"XH-1", "TX-9", "", "杭州华联", "", QDate(2024, 4, 3)}),
                          db::Error);
         }},
        {"stock-in whose records are refused",
         [&](Store& t, db::Connection&, const auto& mark) {
             refuseRecords(t);
             mark();
             EXPECT_THROW(registerTwo(t), db::Error);
         }},
        {"correction whose record is refused",
         [&](Store& t, db::Connection&, const auto& mark) {
             auto w = goodsList(t.db.conn(), "TX-2");
             refuseRecords(t);
             mark();
             typeInto(*w, "edtRemark", "本台");
             press(*w, "btnSave");
         }},
        {"delete whose record is refused",
         [&](Store& t, db::Connection&, const auto& mark) {
             auto w = goodsList(t.db.conn(), "TX-2");
             refuseRecords(t);
             mark();
             press(*w, "btnDel");
         }},
        {"sale deleted, the return's records refused",
         [&](Store& t, db::Connection&, const auto& mark) {
             Screen<TmcFrm> s(t.db.conn());
             refuseRecords(t);
             mark();
             s.press("btnDel");
         }},
        {"correction the database refuses",
         [](Store& t, db::Connection&, const auto& mark) {
             auto w = goodsList(t.db.conn(), "TX-2");
             // Here the change itself is refused, so a record written before it must be rolled
             // back with it.
             t.db.refuse("no_changes", "update", "hwgl");
             mark();
             typeInto(*w, "edtRemark", "本台");
             press(*w, "btnSave");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store t;
        // A second connection stands for another desk changing the same unit.
        auto other = t.db.openAnother();
        QStringList kept;
        c.run(t, *other, [&] { kept = t.file(); });
        // A non-empty snapshot shows that mark() ran, so the comparison below is not between two
        // empty lists.
        EXPECT_FALSE(kept.isEmpty());
        EXPECT_EQ(t.file(), kept);
        // The fixture wrote no records, so the highest record number must still be 0.
        EXPECT_EQ(lastRecord(t.db.conn()), 0) << records(t.db.conn()).join('\n').toStdString();
    }
}
