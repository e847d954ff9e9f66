// The stock summary's figures against the goods query: every figure must be
// what the goods query finds for the same criteria.
#include "queries/goodscriteria.h"
#include "reports/fixture.h"
#include "reports/stocksummary.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using reports::Figure;
using reports::ModelLine;
using reports::SummaryQuery;
using reports_test::at;

namespace {

QDate day(int m, int d) { return QDate(2024, m, d); }
const reports::DayRange kMarch{day(3, 1), day(3, 31)};

// How many units the goods list shows for a query, with extra conditions.
qint64 goodsCount(db::Connection& c, const queries::GoodsQuery& q, const QString& extra = {}) {
    data::Criteria criteria = queries::goodsCriteria(q);
    if (!extra.isEmpty())
        criteria.add(extra);
    if (criteria.isEmpty())
        return c.scalar("select count(*) from hwgl").toInt();
    qint64 n = 0;
    auto st = c.prepare(queries::goodsListSql(criteria));
    st->bindAll(criteria.params());
    while (st->step())
        ++n;
    return n;
}

QString line(const ModelLine& l) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(l.key, l.mc, l.typeName)
        .arg(l.inStock)
        .arg(l.received)
        .arg(l.toDealers)
        .arg(l.inStores);
}

} // namespace

VELMORA_ON_EACH_ENGINE(StockSummary);

TEST_P(StockSummary, OneLinePerModelCodeLetterCaseAsideMostInStockFirst) {
    testing_support::TestDb db;
    reports_test::addGoods(db.conn());
    const reports::Summary s = reports::stockSummary(db.conn(), {{}, {}, kMarch});

    QStringList lines;
    for (const ModelLine& l : s.lines)
        lines << line(l);
    EXPECT_EQ(lines, (QStringList{
                         "x1|ThinkPad X1 Carbon 第十二代|笔记本|3|4|1|1",
                         // In stock alike: by code, the units without one first.
                         "|||1|1|0|1",
                         "p27|27 英寸显示器|显示器|1|0|0|0",
                         "x1-pro|X1 专业版|笔记本|1|1|0|0",
                         "zz9|||1|2|1|0",
                         "t14|ThinkPad T14|笔记本|0|1|0|0",
                     }));
    // A known model shows its own code; an unknown one the units' code.
    EXPECT_EQ(s.lines[0].xh, "X1");
    EXPECT_EQ(s.lines[4].xh.toUpper(), "ZZ9");
    EXPECT_EQ(line(s.totals), "|||7|9|2|2");
}

// Each case's totals, and each model's figures, against the goods query's own
// statement (with the one condition the goods query window does not offer:
// whether an issued unit carries a store sale).
TEST_P(StockSummary, EveryFigureIsWhatTheGoodsQueryFinds) {
    testing_support::TestDb db;
    auto& c = db.conn();
    reports_test::addGoods(c);
    const struct Case {
        const char* name;
        SummaryQuery query;
    } cases[] = {
        {"March", {{}, {}, kMarch}},
        {"two days, times of day", {{}, {}, {day(3, 5), day(3, 6)}}},
        {"the last day with a time of day", {{}, {}, {day(3, 31), day(3, 31)}}},
        {"reversed period", {{}, {}, {day(3, 31), day(3, 1)}}},
        {"category", {"笔记本", {}, kMarch}},
        {"category with blanks", {" 笔记本 ", {}, kMarch}},
        {"category without models", {"空类", {}, kMarch}},
        {"unknown category", {"无此类", {}, kMarch}},
        {"two suppliers of one name", {{}, "华联电脑", kMarch}},
        {"supplier", {{}, "西湖数码", {day(1, 1), day(12, 31)}}},
        {"unknown supplier", {{}, "无此单位", kMarch}},
        {"category and supplier", {"显示器", "华联电脑", {day(2, 1), day(2, 29)}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const reports::Summary s = reports::stockSummary(c, k.query);
        const QString inStore = reports::soldInStoreCondition();
        const auto of = [&](Figure f) { return reports::goodsQueryFor(k.query, f); };

        EXPECT_EQ(s.totals.inStock, goodsCount(c, of(Figure::InStock)));
        EXPECT_EQ(s.totals.received, goodsCount(c, of(Figure::Received)));
        EXPECT_EQ(s.totals.toDealers + s.totals.inStores, goodsCount(c, of(Figure::Issued)));
        EXPECT_EQ(s.totals.inStores, goodsCount(c, of(Figure::Issued), inStore));

        // The goods query's model box finds every code that contains its
        // text: the lines whose codes contain it, together.
        for (const ModelLine& l : s.lines) {
            if (l.key.isEmpty())
                continue;
            SCOPED_TRACE(l.xh.toStdString());
            ModelLine sum;
            for (const ModelLine& m : s.lines) {
                if (!m.key.contains(l.key))
                    continue;
                sum.inStock += m.inStock;
                sum.received += m.received;
                sum.toDealers += m.toDealers;
                sum.inStores += m.inStores;
            }
            const auto byModel = [&](Figure f) {
                queries::GoodsQuery q = of(f);
                q.model = l.xh;
                return q;
            };
            EXPECT_EQ(sum.inStock, goodsCount(c, byModel(Figure::InStock)));
            EXPECT_EQ(sum.received, goodsCount(c, byModel(Figure::Received)));
            EXPECT_EQ(sum.toDealers, goodsCount(c, byModel(Figure::Issued), "mcid is null"));
            EXPECT_EQ(sum.inStores, goodsCount(c, byModel(Figure::Issued), inStore));
        }
    }
}

TEST_P(StockSummary, DailyMovementAddsUpToTheLine) {
    testing_support::TestDb db;
    reports_test::addGoods(db.conn());
    const SummaryQuery q{{}, {}, kMarch};
    const reports::Summary s = reports::stockSummary(db.conn(), q);

    QStringList x1;
    for (const reports::DayFigures& d : reports::dailyMovement(db.conn(), q, s.lines[0]))
        x1 << QStringLiteral("%1 %2/%3/%4")
                  .arg(d.day.toString("MM-dd"))
                  .arg(d.received)
                  .arg(d.toDealers)
                  .arg(d.inStores);
    // The unit stocked in at 18:00 on the 31st counts on the 31st.
    EXPECT_EQ(x1,
              (QStringList{"03-01 1/0/0", "03-02 1/0/0", "03-03 1/0/0", "03-05 0/1/0", "03-06 0/0/1", "03-31 1/0/0"}));

    for (const ModelLine& l : s.lines) {
        SCOPED_TRACE(l.xh.toStdString());
        ModelLine sum;
        for (const reports::DayFigures& d : reports::dailyMovement(db.conn(), q, l)) {
            EXPECT_TRUE(d.day >= kMarch.from && d.day <= kMarch.to);
            sum.received += d.received;
            sum.toDealers += d.toDealers;
            sum.inStores += d.inStores;
        }
        EXPECT_EQ(sum.received, l.received);
        EXPECT_EQ(sum.toDealers, l.toDealers);
        EXPECT_EQ(sum.inStores, l.inStores);
    }
}

TEST_P(StockSummary, AnEmptyFileHasNoLinesAndZeroTotals) {
    testing_support::TestDb db;
    const reports::Summary s = reports::stockSummary(db.conn(), {{}, {}, kMarch});
    EXPECT_TRUE(s.lines.empty());
    EXPECT_EQ(line(s.totals), "|||0|0|0|0");
}

// The day of the last finished count of each model; an abandoned or running count is no count.
TEST_P(StockSummary, EachModelShowsTheDayItWasLastCounted) {
    testing_support::TestDb db;
    auto& c = db.conn();
    reports_test::addGoods(c);
    const struct {
        int pdid;
        const char* state;
        QDateTime finished;
        const char* model;
    } counts[] = {
        {1, "完成", QDateTime(QDate(2024, 2, 10), QTime(17, 5)), "X1"},
        {2, "完成", QDateTime(QDate(2024, 3, 20), QTime(9, 0)), "x1"},
        {3, "作废", QDateTime(QDate(2024, 3, 25), QTime(9, 0)), "X1"},
        {4, "进行中", QDateTime(), "P27"},
    };
    for (const auto& k : counts) {
        c.exec("insert into pd (pdid, ksrq, jsrq, zt) values (?, ?, ?, ?)",
               {k.pdid, QDateTime(QDate(2024, 2, 1), QTime(8, 0)),
                k.finished.isValid() ? db::Value(k.finished) : db::Value(), k.state});
        c.exec("insert into pdmx (pdid, hwmc, zmsl, spsl) values (?, ?, 1, 1)", {k.pdid, k.model});
    }
    const reports::Summary s = reports::stockSummary(c, {{}, {}, kMarch});
    QStringList days;
    for (const ModelLine& l : s.lines)
        days << l.xh.toLower() + ":" + l.lastCounted.toString("yyyy-MM-dd");
    EXPECT_EQ(days, (QStringList{"x1:2024-03-20", ":", "p27:", "x1-pro:", "zz9:", "t14:"}))
        << days.join(' ').toStdString();
}

// A model may carry the empty code: its category holds the units of the empty
// code, never those of no code, although both share the line without a code.
TEST_P(StockSummary, ACategoryHoldsTheEmptyCodeButNeverUnitsWithoutCode) {
    testing_support::TestDb db;
    auto& c = db.conn();
    c.exec("insert into hwxh (xh, type_name, mc) values ('', '配件', '散件')");
    reports_test::addUnits(c, {{"", "入", 1, at(3, 1), {}, 0},
                               {nullptr, "入", 1, at(3, 2), {}, 0},
                               {nullptr, "出", 2, at(3, 3), at(3, 4), 0}});
    for (const SummaryQuery& q : {SummaryQuery{"配件", {}, kMarch}, SummaryQuery{{}, {}, kMarch}}) {
        SCOPED_TRACE(q.category.toStdString());
        const reports::Summary s = reports::stockSummary(c, q);
        ASSERT_EQ(s.lines.size(), 1u);
        EXPECT_EQ(s.totals.inStock, goodsCount(c, reports::goodsQueryFor(q, Figure::InStock)));
        EXPECT_EQ(s.totals.received, goodsCount(c, reports::goodsQueryFor(q, Figure::Received)));
    }
}
