/*
 * Tests Issuer directly on a database connection, with no window involved: it picks an in-stock
 * unit of the requested model and marks it issued, or refuses. request() fixes the pjh, remark and
 * date, so each case varies only the model, bar code and customer. The tests cover the order in
 * which refusals are checked, trimming and case rules, empty bar codes, cancel(), and two Issuers
 * on separate connections, including two threads racing for one unit and one bar code.
 * issuedCount, state and column read hwgl back.
 */
#include "outbound/issuer.h"
#include "support/goods.h"
#include "support/testdb.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace outbound;
using namespace testing_support;
using testing_support::TestDb;

namespace {

// The fields are, in order, model, bar code, pjh, customer, remark and date. The default customer
// is non-empty, so cases that omit it reach the stock check.
IssueRequest request(const QString& model, const QString& barcode = {}, const QString& customer = "杭州华联") {
    return {model, barcode, "PJ-001", customer, "", QDate(2024, 5, 6)};
}

} // namespace

VELMORA_ON_EACH_ENGINE(Issuing);

// Each refusal names the first failing check, in this order: model, bar code, customer, stock. For
// example, an empty model with the taken TX-1 reports MissingModel. A model of blanks counts as
// present, so the same request with "  " goes on to report DuplicateBarcode. Model names compare
// exactly apart from case, so an extra blank finds no stock.
TEST_P(Issuing, ChecksRunInTheirOrderAndARefusalWritesNothing) {
    TestDb db;
    auto& c = db.conn();
    addUnit(c, "XH-001");
    addUnit(c, "XH-002", {}, "出", "TX-1");
    struct Case {
        const char* what;
        IssueRequest r;
        IssueResult expected;
    } cases[] = {
        {"no model beats a taken bar code", request("", "TX-1", ""), IssueResult::MissingModel},
        {"blanks are a model", request("  ", "TX-1", ""), IssueResult::DuplicateBarcode},
        {"taken bar code beats no customer", request("XH-001", " TX-1 ", ""), IssueResult::DuplicateBarcode},
        {"bar code matched ignoring case", request("XH-001", "tx-1"), IssueResult::DuplicateBarcode},
        {"blank customer is none", request("XH-001", "TX-2", " \t"), IssueResult::MissingCustomer},
        {"no customer beats no stock", request("XH-999", "", ""), IssueResult::MissingCustomer},
        {"unknown model", request("XH-999"), IssueResult::NoStock},
        {"extra blank before the model", request(" XH-001"), IssueResult::NoStock},
        {"extra blank after the model", request("XH-001 "), IssueResult::NoStock},
        {"only issued units of the model", request("XH-002"), IssueResult::NoStock},
    };
    // One Issuer serves every case. Each refusal must leave only the seeded TX-1 unit issued.
    Issuer issuer(c);
    for (const Case& k : cases) {
        EXPECT_EQ(issuer.issue(k.r).result, k.expected) << k.what;
        EXPECT_EQ(issuedCount(c), 1) << k.what;
    }
    // A day outside those the system holds is no issue date.
    for (const QDate d : {QDate(99, 12, 31), QDate(-2024, 1, 1), QDate()}) {
        IssueRequest r = request("XH-001");
        r.date = d;
        const IssueOutcome o = issuer.issue(r);
        EXPECT_EQ(o.result, IssueResult::Unfit);
        // Unfit carries its own refusal text instead of going through messageFor.
        EXPECT_EQ(o.refusal, "出库日期不是有效的日期！");
        EXPECT_EQ(issuedCount(c), 1);
    }
    EXPECT_EQ(messageFor(IssueResult::MissingModel), "请选择一种货物型号!");
    EXPECT_EQ(messageFor(IssueResult::DuplicateBarcode), "此条形码的物品已经出库，请查询检查！");
    EXPECT_EQ(messageFor(IssueResult::MissingCustomer), "请填写客户名称！");
    EXPECT_EQ(messageFor(IssueResult::NoStock), "仓库库存里没有此型号物品！");
}

TEST_P(Issuing, IssuesTheLowestInStockUnitOfTheModelWithTrimmedFields) {
    TestDb db;
    auto& c = db.conn();
    addUnit(c, "XH-100"); // another model, lower hwid
    const qint64 issuedBefore = addUnit(c, "XH-001", {}, "出", "OLD");
    // The trailing 7 lands in mcid, which issuing must clear, as checked below.
    const qint64 first = addUnit(c, "XH-001", "入库备注", "入", {}, 7); // a stale store sale number
    const qint64 second = addUnit(c, "XH-001");

    Issuer issuer(c);
    // Every text field is padded with blanks, tabs or newlines, and the model is in lower case.
    // The bar code holds a single quote, so it checks that such a code is stored and matched as
    // plain text.
    const IssueRequest r{"xh-001", "  A'1\t", " PJ 9 ", "\n绍兴国美 ", " 已付款 ", QDate(2024, 5, 6)};
    const IssueOutcome out = issuer.issue(r);
    ASSERT_EQ(out.result, IssueResult::Issued);
    // first is the lowest in-stock XH-001 unit. XH-100 has a lower hwid but is another model, and
    // issuedBefore is already out.
    EXPECT_EQ(out.hwid, first);
    EXPECT_EQ(state(c, first), "出");
    EXPECT_EQ(column(c, first, "txm").toString(), "A'1");
    EXPECT_EQ(column(c, first, "pjh").toString(), "PJ 9");
    EXPECT_EQ(column(c, first, "khmc").toString(), "绍兴国美");
    EXPECT_EQ(column(c, first, "remark").toString(), "已付款");
    EXPECT_EQ(column(c, first, "ckrq").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    EXPECT_TRUE(column(c, first, "mcid").isNull());
    EXPECT_EQ(column(c, first, "hwmc").toString(), "XH-001"); // the stored model is not rewritten
    EXPECT_EQ(state(c, second), "入");
    EXPECT_EQ(column(c, issuedBefore, "txm").toString(), "OLD");

    // The bar code with its quote is now taken.
    EXPECT_EQ(issuer.issue({"XH-001", "A'1", "", "x", "", QDate(2024, 5, 6)}).result, IssueResult::DuplicateBarcode);
}

TEST_P(Issuing, EveryIssuedUnitCountsForTheBarCodeButAnEmptyOneIsNeverChecked) {
    TestDb db;
    auto& c = db.conn();
    // A bar code on a store-sold unit counts as taken.
    addUnit(c, "XH-002", {}, "出", "STORE-1", 3); // sold through a store
    addUnit(c, "XH-002", {}, "入", "IN-1");       // a bar code on a unit in stock does not count
    for (int i = 0; i < 5; ++i)
        addUnit(c, "XH-001");

    Issuer issuer(c);
    EXPECT_EQ(issuer.issue(request("XH-001", "STORE-1")).result, IssueResult::DuplicateBarcode);
    // A bar code held only by a unit still in stock does not block an issue.
    EXPECT_EQ(issuer.issue(request("XH-001", "IN-1")).result, IssueResult::Issued);
    for (const char* empty : {"", "", "   "})
        EXPECT_EQ(issuer.issue(request("XH-001", empty)).result, IssueResult::Issued) << '"' << empty << '"';
    // Empty and blank bar codes are stored as null, never as text, so none of the three clashes
    // with another.
    EXPECT_EQ(c.scalar("select count(*) from hwgl where if_in = '出' and txm is null").toInt(), 3);
}

TEST_P(Issuing, CancelFreesTheBarCodeKeepsTheRemarkAndTheUnitComesNextAgain) {
    TestDb db;
    auto& c = db.conn();
    const qint64 a = addUnit(c, "XH-001");
    const qint64 b = addUnit(c, "XH-001");
    Issuer issuer(c);
    IssueRequest r = request("XH-001", "TX-9");
    r.remark = "先发";
    ASSERT_EQ(issuer.issue(r).hwid, a);
    ASSERT_EQ(issuer.issue(request("XH-001", "TX-10")).hwid, b);
    EXPECT_EQ(issuer.issue(request("XH-001")).result, IssueResult::NoStock);

    // The cancel request holds the unit's hwid.
    EXPECT_TRUE(issuer.cancel({a, {}}));
    // A second cancel of the same unit returns false because it is already in stock.
    EXPECT_FALSE(issuer.cancel({a, {}})); // already back in stock
    EXPECT_EQ(state(c, a), "入");
    for (const char* col : {"txm", "pjh", "ckrq", "khmc"})
        EXPECT_TRUE(column(c, a, col).isNull()) << col;
    EXPECT_EQ(column(c, a, "remark").toString(), "先发");

    // Its bar code is free, and it is the lowest unit of the model in stock again.
    const IssueOutcome again = issuer.issue(request("XH-001", "TX-9"));
    EXPECT_EQ(again.result, IssueResult::Issued);
    EXPECT_EQ(again.hwid, a);
}

TEST_P(Issuing, TwoInstancesSeeEachOthersIssuesAtOnce) {
    TestDb db;
    auto other = db.openAnother();
    const qint64 last = addUnit(db.conn(), "XH-001");
    addUnit(db.conn(), "XH-002");
    Issuer here(db.conn()), there(*other);

    EXPECT_EQ(there.issue(request("XH-001", "TX-1")).hwid, last);
    // The other connection's issue is seen at once, so the only XH-001 unit is gone and the bar
    // code is taken, whatever its case.
    EXPECT_EQ(here.issue(request("XH-001")).result, IssueResult::NoStock);
    EXPECT_EQ(here.issue(request("XH-002", "tx-1")).result, IssueResult::DuplicateBarcode);
    EXPECT_TRUE(here.cancel({last, {}}));
    EXPECT_EQ(there.issue(request("XH-002", "TX-1")).result, IssueResult::Issued);
}

// Two instances, each on its own connection and thread, racing: for the last
// unit of a model, and for one bar code on units of different models.
TEST_P(Issuing, RacingInstancesNeverShareAUnitOrABarCode) {
    TestDb db;
    for (int round = 0; round < 20; ++round) {
        // Each round starts from an empty table, so lastUnit is the only XH-LAST unit and
        // SAME-CODE is free.
        db.conn().exec("delete from hwgl");
        const qint64 lastUnit = addUnit(db.conn(), "XH-LAST");
        addUnit(db.conn(), "XH-A");
        addUnit(db.conn(), "XH-B");

        std::atomic<int> ready{0};
        std::array<IssueResult, 2> forUnit{}, forCode{};
        std::array<qint64, 2> won{};
        auto run = [&](int i) {
            auto conn = db.openAnother();
            Issuer issuer(*conn);
            // Both threads spin until each holds its own connection and Issuer, so their issues
            // start as close together as the scheduler allows.
            ++ready;
            while (ready < 2) {
            }
            const IssueOutcome o = issuer.issue(request("XH-LAST"));
            forUnit[i] = o.result;
            won[i] = o.hwid;
            // Different models are used here, so the two issues clash only on the bar code, not on
            // stock.
            forCode[i] = issuer.issue(request(i == 0 ? "XH-A" : "XH-B", "SAME-CODE")).result;
        };
        std::thread t0(run, 0), t1(run, 1);
        t0.join();
        t1.join();

        const std::multiset<IssueResult> units(forUnit.begin(), forUnit.end());
        EXPECT_EQ(units.count(IssueResult::Issued), 1u) << "round " << round;
        EXPECT_EQ(units.count(IssueResult::NoStock), 1u) << "round " << round;
        // The larger of the two hwids is taken as the winner's unit, and it must be lastUnit.
        EXPECT_EQ(std::max(won[0], won[1]), lastUnit);
        const std::multiset<IssueResult> codes(forCode.begin(), forCode.end());
        EXPECT_EQ(codes.count(IssueResult::Issued), 1u) << "round " << round;
        EXPECT_EQ(codes.count(IssueResult::DuplicateBarcode), 1u) << "round " << round;
        // However the race went, at most one row carries the contested code.
        EXPECT_EQ(db.conn().scalar("select count(*) from hwgl where txm = 'SAME-CODE'").toInt(), 1);
    }
}
