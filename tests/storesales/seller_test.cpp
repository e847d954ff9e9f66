/*
 * Tests the store-sale seller and the sales-query criteria on each database engine. In one test,
 * two threads on their own connections sell from one model until no sale succeeds, and the test
 * checks that no unit went to both. In another, sales and units are set up and a table of queries
 * is run through salesCriteria, whose where clause and parameters the found helper puts into a
 * select on mcxs. The remaining tests check that a NUL in any criterion or in a sold model is
 * refused with its box or field named.
 */
#include "sales.h"
#include "storesales/salesquery.h"
#include "storesales/seller.h"
#include "support/goods.h"
#include "support/testdb.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace testing_support;
using storesales::SaleResult;
using storesales::Seller;

namespace {

// Only the model and the sale vary; store, customer, contact, address and date are the same for
// every request.
storesales::SaleRequest request(qint64 mcid, const QString& model = "XH-1") {
    return {model, mcid, "A店", "张三", "0571-1", "西湖路1号", QDate(2024, 4, 1)};
}

// Rows come back ordered by mcid, so the list compares directly with expected ids written in
// ascending order.
QList<qint64> found(db::Connection& c, const storesales::SalesQuery& q) {
    const data::Criteria cr = storesales::salesCriteria(q);
    QList<qint64> ids;
    auto st = c.prepare("select mcid from mcxs" + cr.where() + " order by mcid");
    // The placeholders in where() are bound from params() in the same order.
    st->bindAll(cr.params());
    while (st->step())
        ids << st->value(0).toInt();
    return ids;
}

} // namespace

// Two desks selling from one model at once never take one unit.
VELMORA_ON_EACH_ENGINE(Selling);
VELMORA_ON_EACH_ENGINE(SalesCriteria);

TEST_P(Selling, TwoConnectionsNeverTakeOneUnit) {
    TestDb db;
    const qint64 sale = addSale(db.conn(), "张三");
    constexpr int kUnits = 30;
    for (int i = 0; i < kUnits; ++i)
        addUnit(db.conn(), "XH-1");

    // Each thread counts itself ready once its connection and Seller exist, then spins until both
    // are, so their sales overlap instead of one thread finishing first.
    std::atomic<int> ready{0};
    std::array<std::vector<qint64>, 2> taken;
    auto run = [&](int i) {
        auto conn = db.openAnother();
        Seller seller(*conn);
        ++ready;
        while (ready < 2) {
        }
        // A thread stops at its first result other than Sold, for example when the model has no
        // unit left.
        for (;;) {
            const auto o = seller.sell(request(sale));
            if (o.result != SaleResult::Sold)
                break;
            taken[i].push_back(o.hwid);
        }
    };
    std::thread t0(run, 0), t1(run, 1);
    t0.join();
    t1.join();

    // A unit taken by both threads would appear once in the set but twice in the lists: 16 and 15
    // with one shared hwid gives a set of 30 against a sum of 31.
    std::set<qint64> all(taken[0].begin(), taken[0].end());
    all.insert(taken[1].begin(), taken[1].end());
    EXPECT_EQ(all.size(), taken[0].size() + taken[1].size());
    // All 30 units were sold between the two threads, and the database agrees.
    EXPECT_EQ(static_cast<int>(all.size()), kUnits);
    EXPECT_EQ(issuedCount(db.conn()), kUnits);
}

// Rows found for the query window's criteria, one condition at a time and together.
TEST_P(SalesCriteria, FindTheSales) {
    TestDb db;
    auto& c = db.conn();
    const qint64 s1 = addSale(c, "张三丰", "A店", "否", QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    const qint64 s2 = addSale(c, "O'Brien", "B店", "完工", QDateTime(QDate(2024, 3, 5), QTime(15, 30)));
    const qint64 s3 = addSale(c, "李四", "a店", "否", QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    c.exec("update mcxs set gcs = '王工', tel = '100%_ok', khaddress = '西湖路1号', "
           "shrq = '2024-03-10 09:00:00' where mcid = ?",
           {s2});
    c.exec("update mcxs set tel = '12345' where mcid = ?", {s1});
    // Two units of one sale with one bill number; a dealer's unit with a bar code.
    for (int i = 0; i < 2; ++i)
        c.exec("insert into hwgl (hwmc, if_in, pjh, txm, mcid) values ('XH', '出', 'PJ-7', ?, ?)",
               {QString("T%1").arg(i), s2});
    addUnit(c, "XH", {}, "出", "DEALER-1");

    using Q = storesales::SalesQuery;
    const QDate d5(2024, 3, 5), d6(2024, 3, 6), d10(2024, 3, 10);
    struct Case {
        const char* name;
        Q q;
        QList<qint64> rows;
    };
    auto with = [](auto set) {
        Q q;
        set(q);
        return q;
    };
    // Each case sets only the fields it tests; the rest stay at their defaults.
    const Case cases[] = {
        {"bill held by two units", with([](Q& q) { q.pjh = " PJ-7 "; }), {s2}},
        {"bar code of a unit", with([](Q& q) { q.txm = "t1"; }), {s2}},
        {"bar code of a dealer's unit", with([](Q& q) { q.txm = "DEALER-1"; }), {}},
        {"name contains two characters", with([](Q& q) { q.khxm = "三丰"; }), {s1}},
        {"apostrophe", with([](Q& q) { q.khxm = "O'B"; }), {s2}},
        {"% and _ are plain", with([](Q& q) { q.tel = "%_"; }), {s2}},
        {"store whole value, letter case as stored", with([](Q& q) { q.xsdd = "A店"; }), {s1, s3}},
        {"engineer", with([](Q& q) { q.gcs = "王工"; }), {s2}},
        {"address contains", with([](Q& q) { q.khaddress = "湖路"; }), {s2}},
        {"finished", with([](Q& q) { q.finish = "完工"; }), {s2}},
        {"blank criteria", with([](Q& q) { q.khxm = "   "; }), {s1, s2, s3}},
        {"purchase day, time of day on the end day",
         with([&](Q& q) {
             // s2 was bought at 15:30 on the end day and is still found, so a range's end covers
             // that whole day.
             q.purchase = {{d5, d5}};
         }),
         {s1, s2}},
        {"purchase two days",
         with([&](Q& q) {
             q.purchase = {{d5, d6}};
         }),
         {s1, s2, s3}},
        {"start after end",
         with([&](Q& q) {
             // A start after the end matches no sale.
             q.purchase = {{d6, d5}};
         }),
         {}},
        {"both date groups",
         with([&](Q& q) {
             q.purchase = {{d5, d6}};
             q.delivery = {{d10, d10}};
         }),
         {s2}},
        {"name and store together",
         with([](Q& q) {
             q.khxm = "李";
             q.xsdd = "A店";
         }),
         {s3}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(found(c, k.q), k.rows) << k.name;
    // A query with no field set gives empty criteria.
    EXPECT_TRUE(storesales::salesCriteria(Q{}).isEmpty());
}

// A NUL in any criterion is refused naming its box: a server would search for
// the text before it ("M1\0zz" as "M1").
TEST(SalesCriteriaText, ANulInAnyCriterionIsRefusedNamingItsBox) {
    using Q = storesales::SalesQuery;
    const QString cut = QStringLiteral("M1") + QChar(0) + QStringLiteral("zz");
    // Pointers to members let one loop put the cut text into each field in turn, paired with the
    // box name the refusal must start with.
    const std::pair<QString Q::*, const char*> boxes[] = {
        {&Q::pjh, "票据号"}, {&Q::txm, "条形码"},   {&Q::khxm, "客户姓名"},      {&Q::xsdd, "销售卖场"},
        {&Q::gcs, "工程师"}, {&Q::tel, "联系方式"}, {&Q::khaddress, "客户地址"}, {&Q::finish, "是否完工"},
    };
    for (const auto& [field, caption] : boxes) {
        Q q;
        q.*field = cut;
        try {
            // Returning normally reaches ADD_FAILURE; only a ConversionError with the expected
            // text passes.
            storesales::salesCriteria(q);
            ADD_FAILURE() << caption;
        } catch (const db::ConversionError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(caption) + "不能包含空字符！");
        }
    }
}

// A model with a NUL sells nothing: a server would sell a unit of the model
// before the NUL.
TEST_P(Selling, AModelWithANulIsRefusedNamingTheField) {
    TestDb db;
    const qint64 sale = addSale(db.conn(), "张三");
    addUnit(db.conn(), "M1");
    storesales::Seller seller(db.conn());
    const auto o = seller.sell(
        {QStringLiteral("M1") + QChar(0) + QStringLiteral("zz"), sale, "A店", "张三", {}, {}, QDate(2024, 4, 2)});
    EXPECT_EQ(o.result, storesales::SaleResult::Refused);
    EXPECT_EQ(o.refusal, "货物型号不能包含空字符！");
    // No unit was issued, so the refusal came before anything was written.
    EXPECT_EQ(issuedCount(db.conn()), 0);
}
