/*
 * Tests units::Returns, which finds an issued unit by its scanned barcode and takes it back into
 * stock. The helpers write a dealer-issued unit or a store-sale unit straight into hwgl; each test
 * then calls find and passes its result to take with a reason and rights. The tests check the
 * ReturnResult, the unit's columns through unitLine, and the hwll history record. take writes
 * nothing when the unit changed after find, when the matching right is missing, or when the reason
 * is empty, too long or holds a NUL. messageFor turns each result into the user's text.
 */
#include "data/session.h"
#include "data/tablewriter.h"
#include "support/goods.h"
#include "support/testdb.h"
#include "units/returns.h"
#include "units/stockcounts.h"

#include <gtest/gtest.h>

using namespace testing_support;
using units::ReturnResult;
using units::ReturnRights;

namespace {

// Both the dealer and the store right, so only the reason and the unit's state decide the result.
constexpr ReturnRights kBoth{true, true};

// A unit issued to a dealer's customer, as the outbound window leaves it.
qint64 dealerUnit(db::Connection& c, const QString& txm, const QString& customer = "杭州华联") {
    const qint64 hwid = addUnit(c, "XH-001", "入库备注", "出", txm);
    // The issue date 2024-05-06 is what the dealer case expects to find recorded.
    c.exec("update hwgl set pjh = 'PJ-7', khmc = ?, ckrq = ? where hwid = ?", {customer, QDate(2024, 5, 6), hwid});
    return hwid;
}

// A unit sold under a store sale, as the store sale window leaves it.
qint64 storeUnit(db::Connection& c, const QString& txm) {
    // The store sale row, whose new id is linked to the unit as mcid.
    c.exec("insert into mcxs (xsdd, khxm, finish) values ('银泰卖场', '李雷', '否')");
    const qint64 mcid = c.lastInsertId();
    const qint64 hwid = addUnit(c, "XH-002", {}, "出", txm, mcid);
    // khmc joins store and customer with a colon; the store unit also gets a phone and address,
    // which a return must clear.
    c.exec("update hwgl set pjh = 'MC-3', khmc = '银泰卖场:李雷', khtel = '13800000001', khaddress = '延安路 1 号', "
           "ckrq = ? where hwid = ?",
           {QDate(2024, 6, 1), hwid});
    return hwid;
}

// The unit's columns that a return may change, joined: "if_in|txm|pjh|khmc|ckrq|mcid|khtel|khaddress|remark|hwmc".
QString unitLine(db::Connection& c, qint64 hwid) {
    QStringList cells;
    for (const char* col : {"if_in", "txm", "pjh", "khmc", "ckrq", "mcid", "khtel", "khaddress", "remark", "hwmc"})
        cells << column(c, hwid, col).toString();
    return cells.join('|');
}

// Counts history rows by event name.
qint64 records(db::Connection& c, const QString& event) {
    return c.scalar("select count(*) from hwll where cz = ?", {event}).toInt();
}

} // namespace

VELMORA_ON_EACH_ENGINE(Returning);

TEST_P(Returning, ADealersUnitAndAStoresUnitGoBackIntoStockWithTheirHistory) {
    TestDb db;
    auto& c = db.conn();
    data::session::setOperator("wm01", "王明");
    data::session::setDesk("前台二号");
    const qint64 dealer = dealerUnit(c, "TX-100");
    const qint64 store = storeUnit(c, "TX-200");
    // The units were written by hand, so the kept stock counts are rebuilt before the returns
    // change them.
    units::stockcounts::mend(c); // the fixture's units, written by hand, counted
    struct Case {
        const char* what;
        QString scanned;
        qint64 hwid;
        QString storeName;
        QString after;
        QStringList recorded; // parts the record's content holds
    } cases[] = {
        {"dealer",
         " \ttx-100\r\n",
         dealer,
         "",
         "入||||||||入库备注|XH-001",
         {"退货原因：屏幕坏点", "条形码：TX-100", "票据号：PJ-7", "客户名称：杭州华联", "出库日期：2024-05-06",
          "备注：入库备注"}},
        {"store",
         "TX-200",
         store,
         "银泰卖场",
         "入|||||||||XH-002",
         {"退货原因：屏幕坏点", "条形码：TX-200", "客户名称：银泰卖场:李雷", "客户电话：13800000001",
          "客户地址：延安路 1 号"}},
    };
    units::Returns returns(c);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto unit = returns.find(k.scanned);
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->hwid(), k.hwid);
        EXPECT_EQ(unit->store, k.storeName);
        // The blanks around the reason are trimmed before recording, so the record says 退货原因：屏幕坏点.
        EXPECT_EQ(returns.take(*unit, " 屏幕坏点 ", kBoth), ReturnResult::Returned);
        EXPECT_EQ(unitLine(c, k.hwid), k.after);
        EXPECT_FALSE(returns.find(k.scanned)) << "no longer issued";

        // The latest history row of the unit, by llid.
        auto st = c.prepare("select cz, op_code, op_name, gzz, txm, khmc, if_in, nr, czsj from hwll where hwid = ? "
                            "order by llid desc limit 1");
        st->bindAll({k.hwid});
        ASSERT_TRUE(st->step());
        EXPECT_EQ(st->value(0).toString(), "退货");
        EXPECT_EQ(st->value(1).toString(), "wm01");
        EXPECT_EQ(st->value(2).toString(), "王明");
        EXPECT_EQ(st->value(3).toString(), "前台二号");
        // The record holds the unit after the return: no barcode, no customer.
        EXPECT_TRUE(st->value(4).isNull());
        EXPECT_TRUE(st->value(5).isNull());
        EXPECT_EQ(st->value(6).toString(), "入");
        // The record's content is full-width-semicolon-separated parts; each expected part must
        // appear among them.
        const QStringList parts = st->value(7).toString().split("；");
        for (const QString& p : k.recorded)
            EXPECT_TRUE(parts.contains(p)) << p.toStdString() << " in " << st->value(7).toString().toStdString();
        EXPECT_FALSE(st->value(8).isNull());
    }
    EXPECT_EQ(records(c, "退货"), 2);
    EXPECT_TRUE(units::stockcounts::check(c).empty()); // the kept stock counts moved along
    // Resets the session operator, so later tests do not inherit it.
    data::session::setOperator({}, {});
}

TEST_P(Returning, FindsOnlyAnIssuedUnitByItsWholeCode) {
    TestDb db;
    auto& c = db.conn();
    // A unit in stock is not found, even though it carries a code.
    addUnit(c, "XH-001", {}, "入", "TX-STOCK"); // in stock, though it carries a code
    dealerUnit(c, "TX-1");
    const qint64 lower = dealerUnit(c, "TX-TWICE");
    dealerUnit(c, "TX-TWICE", "绍兴国美"); // a store sale only warns of a code issued twice
    units::Returns returns(c);
    // Neither prefixes, codes with inner blanks, a wildcard nor blank input match; the whole code
    // must match.
    for (const char* none : {"TX-STOCK", "TX-", "TX-1 2", "TX-%", "", "  "})
        EXPECT_FALSE(returns.find(none)) << none;
    // An embedded NUL does not match TX-1.
    EXPECT_FALSE(returns.find(QString("TX") + QChar(0) + "-1"));
    ASSERT_TRUE(returns.find("TX-TWICE"));
    // With a code issued twice, the unit with the lower hwid is found.
    EXPECT_EQ(returns.find("TX-TWICE")->hwid(), lower);
    EXPECT_EQ(units::notIssuedText("TX-9"), "没有已出库的货物的条形码是 TX-9");
}

// Another desk changed the unit after this one found it: nothing is written.
TEST_P(Returning, AUnitChangedAtAnotherDeskSinceItWasFoundIsLeftAlone) {
    struct Case {
        const char* what;
        QString otherDesk;
    } cases[] = {
        {"remark corrected", "update hwgl set remark = '已检修' where txm = 'TX-1'"},
        {"customer's name in other letter case", "update hwgl set khmc = 'ABC' where txm = 'TX-1'"},
        {"taken back and issued anew",
         "update hwgl set khmc = '绍兴国美', ckrq = '2024-07-01 00:00:00' where txm = 'TX-1'"},
        {"returned at the other desk", "update hwgl set if_in = '入', txm = null, khmc = null where txm = 'TX-1'"},
        {"deleted", "delete from hwgl where txm = 'TX-1'"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestDb db;
        auto& c = db.conn();
        // The customer is stored in lower case, so the ABC case differs only in letter case.
        const qint64 hwid = dealerUnit(c, "TX-1", "abc");
        units::Returns returns(c);
        const auto unit = returns.find("TX-1");
        ASSERT_TRUE(unit);
        auto other = db.openAnother();
        other->exec(k.otherDesk);
        // Taken after the other desk's change, so the comparison shows that take itself wrote
        // nothing.
        const QString before = unitLine(c, hwid);
        EXPECT_EQ(returns.take(*unit, "客户拒收", kBoth), ReturnResult::Stale);
        EXPECT_EQ(unitLine(c, hwid), before);
        EXPECT_EQ(records(c, "退货"), 0);
    }
    // The Stale result shows the same text as a StaleRow.
    EXPECT_EQ(units::messageFor(ReturnResult::Stale), data::StaleRow().text());
}

TEST_P(Returning, EachKindOfUnitNeedsItsOwnRight) {
    struct Case {
        bool store;
        ReturnRights rights;
        // A dealer unit needs the dealer right and a store unit needs the store right; the other
        // right never helps.
        ReturnResult expected;
    } cases[] = {
        {false, {true, false}, ReturnResult::Returned},       {false, {false, true}, ReturnResult::NoDealerRight},
        {false, {false, false}, ReturnResult::NoDealerRight}, {true, {false, true}, ReturnResult::Returned},
        {true, {true, false}, ReturnResult::NoStoreRight},    {true, {false, false}, ReturnResult::NoStoreRight},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "store " << k.store << " rights " << k.rights.dealer << k.rights.store);
        TestDb db;
        auto& c = db.conn();
        const qint64 hwid = k.store ? storeUnit(c, "TX-1") : dealerUnit(c, "TX-1");
        units::Returns returns(c);
        const auto unit = returns.find("TX-1");
        ASSERT_TRUE(unit);
        EXPECT_EQ(returns.take(*unit, "故障", k.rights), k.expected);
        // Only a Returned result moves the unit back to 入.
        EXPECT_EQ(state(c, hwid), k.expected == ReturnResult::Returned ? "入" : "出");
    }
    EXPECT_EQ(units::messageFor(ReturnResult::NoDealerRight), "退经销出库的货物需要经销销售权限！");
    EXPECT_EQ(units::messageFor(ReturnResult::NoStoreRight), "退卖场销售的货物需要卖场销售权限！");
}

TEST_P(Returning, TheReasonIsRequiredAndAtMostAHundredCharacters) {
    // 99 + 1 = 100 characters but 101 UTF-16 units, so the limit counts characters, not QString
    // length.
    const QString hundred = QString("质").repeated(99) + QString::fromUcs4(U"𠀀"); // one character outside the BMP
    struct Case {
        const char* what;
        QString reason;
        ReturnResult expected;
        QString message;
    } cases[] = {
        {"none", "", ReturnResult::MissingReason, "请填写退货原因！"},
        {"blanks", " \t\r\n", ReturnResult::MissingReason, "请填写退货原因！"},
        {"one too many", hundred + "坏", ReturnResult::UnfitReason, "退货原因最多100个字符！"},
        {"a NUL", QString("坏") + QChar(0) + "了", ReturnResult::UnfitReason, "退货原因不能包含空字符！"},
        {"a hundred, blanks around", " " + hundred + " ", ReturnResult::Returned, ""},
    };
    TestDb db;
    auto& c = db.conn();
    const qint64 hwid = dealerUnit(c, "TX-1");
    units::Returns returns(c);
    // The same unit serves every case; the refused cases leave it issued, so find still finds it
    // until the last case returns it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto unit = returns.find("TX-1");
        ASSERT_TRUE(unit);
        EXPECT_EQ(returns.take(*unit, k.reason, kBoth), k.expected);
        EXPECT_EQ(units::messageFor(k.expected, k.reason), k.message);
        EXPECT_EQ(state(c, hwid), k.expected == ReturnResult::Returned ? "入" : "出");
    }
    // The record begins with the trimmed reason, followed by the part separator.
    EXPECT_TRUE(c.scalar("select nr from hwll where cz = '退货'").toString().startsWith("退货原因：" + hundred + "；"));
}
