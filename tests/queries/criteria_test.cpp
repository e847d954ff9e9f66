// Goods query criteria against a small fixture: which units each criterion,
// alone and combined, finds.
#include "queries/goodscriteria.h"
#include "support/testdb.h"

#include <QDateTime>

#include <gtest/gtest.h>

using queries::DayRange;
using queries::GoodsQuery;

namespace {

// One row of the goods table as the fixture writes it; a nullptr text or an invalid QDateTime is
// stored through textOrNull or dateOrNull, so that unit has no value in that column.
struct Unit {
    int hwid;
    const char *hwmc, *state, *txm, *pjh, *khmc;
    int jhid;
    QDateTime rkrq, ckrq;
};

// All fixture times fall in 2024 and default to midnight; units 2 and 4 carry a time of day, so a
// range ending on that day must still take in the whole day.
QDateTime at(int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(2024, m, d), QTime(h, min)); }

// Units without a bar code, bill or customer get a default db::Value in place of text.
db::Value textOrNull(const char* s) { return s ? db::Value(s) : db::Value(); }
db::Value dateOrNull(const QDateTime& d) { return d.isValid() ? db::Value(d) : db::Value(); }

// Two suppliers share a name; one category has no models.
struct Goods {
    testing_support::TestDb db;
    Goods() {
        auto& c = db.conn();
        // The expectations take supplier ids in insertion order: 1 and 3 are both 华联电脑, 2 is 西湖数码.
        // So supplier("华联电脑") finds units with jhid 1 or 3, which are {1, 3, 5}.
        for (const char* s : {"华联电脑", "西湖数码", "华联电脑"})
            c.exec("insert into jhdw (dwmc) values (?)", {s});
        // 空类 gets no row in hwxh below, so filtering by it finds no unit.
        for (const char* t : {"笔记本", "显示器", "空类"})
            c.exec("insert into cktype (type_name) values (?)", {t});
        // A category reaches units through their model: 笔记本 has X1 and T14, which gives units 1,
        // 2, 3 and 6. Unit 5's model is in no category.
        for (const auto& [xh, type] : {std::pair{"X1", "笔记本"}, {"T14", "笔记本"}, {"P27", "显示器"}})
            c.exec("insert into hwxh (xh, type_name) values (?, ?)", {xh, type});
        // Unit 3 holds a quote, % and _ in its bar code, bill and customer, so those characters
        // must match as plain text. Unit 5 is the only model with % or _, so model("_") finds 5
        // alone rather than every unit. Unit 6 has a state other than 入 or 出.
        const Unit units[] = {
            {1, "X1", "入", nullptr, nullptr, nullptr, 1, at(3, 1), {}},
            {2, "X1", "出", "TX-1", "PJ-1", "杭州华联", 2, at(3, 1), at(3, 5, 14, 30)},
            {3, "T14", "出", "O'Brien%_1", "P'J%", "王_小%明", 3, at(3, 10), at(3, 6)},
            {4, "P27", "入", nullptr, nullptr, nullptr, 2, at(3, 31, 18), {}},
            {5, "50%_OFF", "入", nullptr, nullptr, nullptr, 1, at(4, 1), {}},
            {6, "T14", "坏", nullptr, nullptr, nullptr, 2, at(2, 28), {}},
        };
        // hwid is written explicitly so that found() returns the same numbers as the case lists.
        for (const Unit& u : units)
            c.exec("insert into hwgl (hwid, hwmc, if_in, txm, pjh, khmc, jhid, rkrq, ckrq) values (?,?,?,?,?,?,?,?,?)",
                   {u.hwid, u.hwmc, u.state, textOrNull(u.txm), textOrNull(u.pjh), textOrNull(u.khmc), u.jhid,
                    dateOrNull(u.rkrq), dateOrNull(u.ckrq)});
    }
    // Criteria are built once and used twice: for the SQL text and for the bound values in the
    // order params() gives them. EXPECT_EQ compares vectors element by element, so the expected
    // lists also fix the order of the ids.
    std::vector<int> found(const GoodsQuery& q) {
        const data::Criteria criteria = queries::goodsCriteria(q);
        auto st = db.conn().prepare(queries::goodsListSql(criteria));
        st->bindAll(criteria.params());
        std::vector<int> ids;
        while (st->step())
            ids.push_back(static_cast<int>(st->value(0).toInt()));
        return ids;
    }
};

struct Case {
    const char* name;
    GoodsQuery query;
    std::vector<int> expected;
};

// The pointer to member lets one helper set any text field of an otherwise default query.
GoodsQuery with(QString GoodsQuery::*field, const QString& v) {
    GoodsQuery q;
    q.*field = v;
    return q;
}
GoodsQuery model(const QString& v) { return with(&GoodsQuery::model, v); }
GoodsQuery barcode(const QString& v) { return with(&GoodsQuery::barcode, v); }
GoodsQuery category(const QString& v) { return with(&GoodsQuery::category, v); }
GoodsQuery state(const QString& v) { return with(&GoodsQuery::state, v); }
GoodsQuery customer(const QString& v) { return with(&GoodsQuery::customer, v); }
GoodsQuery supplier(const QString& v) { return with(&GoodsQuery::supplier, v); }
GoodsQuery bill(const QString& v) { return with(&GoodsQuery::bill, v); }
GoodsQuery stockIn(QDate from, QDate to) {
    GoodsQuery q;
    q.stockIn = DayRange{from, to};
    return q;
}
GoodsQuery issue(QDate from, QDate to) {
    GoodsQuery q;
    q.issue = DayRange{from, to};
    return q;
}
QDate day(int m, int d) { return QDate(2024, m, d); }

} // namespace

VELMORA_ON_EACH_ENGINE(GoodsCriteria);

TEST_P(GoodsCriteria, FindTheUnitsOfEachCriterionAndOfCombinations) {
    Goods g;
    // Category 笔记本 gives {1, 2, 3, 6}, state 出 gives {2, 3}, and the padded supplier trims to 西湖数码
    // (jhid 2), which gives {2, 4, 6}. Only unit 2 is in all three.
    GoodsQuery combined = category("笔记本");
    combined.state = "出";
    combined.supplier = " 西湖数码 ";
    // Stock-in in March gives {1, 2, 3, 4}; issue on 3/6 gives unit 3 only, because unit 2 was
    // issued on 3/5. The expected result is {3}.
    GoodsQuery bothRanges = stockIn(day(3, 1), day(3, 31));
    bothRanges.issue = DayRange{day(3, 6), day(3, 6)};
    // Spaces, a tab and the ideographic space U+3000 all trim away, so this query has no criterion
    // and lists nothing.
    GoodsQuery blanksOnly = model(" \t ");
    blanksOnly.barcode = "\u3000";

    // In the stock-in case unit 4 (3/31 18:00) is inside the range while units 6 (2/28) and 5
    // (4/1) are outside it.
    const Case cases[] = {
        {"no criterion lists nothing", {}, {}},
        {"only blanks are no criterion", blanksOnly, {}},
        {"model is contained", model("X1"), {1, 2}},
        {"model with blanks, any letter case", model("  x1 "), {1, 2}},
        {"model %", model("%"), {5}},
        {"model _", model("_"), {5}},
        {"bar code exactly", barcode(" TX-1 "), {2}},
        {"bar code is no partial match", barcode("TX"), {}},
        {"bar code with quote, % and _", barcode("O'Brien%_1"), {3}},
        {"bill exactly", bill("PJ-1"), {2}},
        {"bill with quote and %", bill("P'J%"), {3}},
        {"state issued", state("出"), {2, 3}},
        {"state in stock", state(" 入 "), {1, 4, 5}},
        {"another stored state", state("坏"), {6}},
        {"state never stored", state("在途"), {}},
        {"customer is contained", customer("华联"), {2}},
        {"customer _ is a character", customer("_"), {3}},
        {"customer quote", customer("'"), {}},
        {"category: the units of its models", category("笔记本"), {1, 2, 3, 6}},
        {"category without models", category("空类"), {}},
        {"unknown category", category("无此类"), {}},
        {"two suppliers of one name", supplier("华联电脑"), {1, 3, 5}},
        {"unknown supplier", supplier("无此单位"), {}},
        {"stock-in days, time of day on the end day", stockIn(day(3, 1), day(3, 31)), {1, 2, 3, 4}},
        {"issue day with a time of day", issue(day(3, 5), day(3, 5)), {2}},
        {"start after end", stockIn(day(3, 31), day(3, 1)), {}},
        {"category, state and supplier", combined, {2}},
        {"both date ranges", bothRanges, {3}},
    };
    // Every case reads the same fixture; the case name is printed on a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(g.found(c.query), c.expected) << c.name;
}

// A NUL in any criterion is refused naming its box: a server would search for
// the text before it ("M1\0zz" as "M1").
TEST(GoodsCriteriaText, ANulInAnyCriterionIsRefusedNamingItsBox) {
    // The NUL sits inside the text, so a search that stops there would search for "M1".
    const QString cut = QStringLiteral("M1") + QChar(0) + QStringLiteral("zz");
    // Each field is paired with the caption that the refusal message must name.
    const std::pair<QString GoodsQuery::*, const char*> boxes[] = {
        {&GoodsQuery::model, "货物型号"}, {&GoodsQuery::barcode, "条形码"},    {&GoodsQuery::category, "类别名称"},
        {&GoodsQuery::state, "出入库"},   {&GoodsQuery::customer, "客户名称"}, {&GoodsQuery::supplier, "进货单位"},
        {&GoodsQuery::bill, "票据号"},
    };
    for (const auto& [field, caption] : boxes) {
        GoodsQuery q;
        q.*field = cut;
        try {
            queries::goodsCriteria(q);
            // Reaching this line means goodsCriteria accepted the NUL; the caption tells which
            // field let it through.
            ADD_FAILURE() << caption;
        } catch (const db::ConversionError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(caption) + "不能包含空字符！");
        }
    }
}
