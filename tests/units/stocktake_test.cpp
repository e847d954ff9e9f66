#include "data/session.h"
#include "data/unithistory.h"
#include "support/goods.h"
#include "support/screen.h"
#include "support/testdb.h"
#include "units/stockcounts.h"
#include "units/stocktake.h"

#include <gtest/gtest.h>
#include <thread>

using namespace testing_support;
using units::ScanResult;
using units::StockTake;

namespace {

// A small warehouse: three models of the list in two categories (one code
// with a blank in it), one model only the units know, and an issued unit.
struct Warehouse {
    explicit Warehouse(db::Connection& c) {
        c.exec("insert into hwxh (xh, type_name, mc) values ('ThinkPad E14', '笔记本', '联想笔记本'), "
               "('XH-2', '笔记本', '小新'), ('P-100', '打印机', '激光打印机')");
        for (int i = 0; i < 3; ++i)
            e14.push_back(addUnit(c, "ThinkPad E14"));
        addUnit(c, "XH-2");
        addUnit(c, "XH-2");
        addUnit(c, "XH-2", {}, "出", "TX-9");
        addUnit(c, "P-100");
        addUnit(c, "OLD-1");
    }
    std::vector<qint64> e14;
};

// model|counted|in stock|difference|moved for each line.
QStringList figures(StockTake& s, qint64 id) {
    QStringList out;
    for (const units::CountLine& l : s.lines(id))
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(l.model)
                   .arg(l.counted)
                   .arg(l.inStock)
                   .arg(l.difference())
                   .arg(l.moved ? "moved" : "");
    return out;
}

qint64 records(db::Connection& c, const QString& event) {
    return c.scalar("select count(*) from hwll where cz = ?", {event}).toInt();
}

} // namespace

VELMORA_ON_EACH_ENGINE(StockTaking);

TEST_P(StockTaking, ScansTypedCountsAndUnknownCodesGiveTheDifferences) {
    TestDb db;
    auto& c = db.conn();
    data::session::setDesk("仓库一号");
    Warehouse w(c);
    StockTake s(c);
    const qint64 id = s.start({});
    // A line per model of the list or in stock; the issued unit is not in stock.
    EXPECT_EQ(figures(s, id), (QStringList{"OLD-1|0|1|-1|", "P-100|0|1|-1|", "ThinkPad E14|0|3|-3|", "XH-2|0|2|-2|"}));

    const struct {
        const char* code;
        ScanResult result;
        const char* model;
    } scans[] = {
        {" thinkpad e14\t", ScanResult::Counted, "ThinkPad E14"}, // letter case and blanks aside
        {"THINKPADE14", ScanResult::Counted, "ThinkPad E14"},
        {"xh-2", ScanResult::Counted, "XH-2"},
        {"XH-3", ScanResult::Unknown, ""},
        {"XH -2", ScanResult::Counted, "XH-2"},
        {"", ScanResult::Unknown, ""},
        {"XH-2", ScanResult::Counted, "XH-2"},
    };
    for (const auto& scan : scans) {
        const units::ScanOutcome o = s.scan(id, scan.code);
        EXPECT_EQ(o.result, scan.result) << scan.code;
        EXPECT_EQ(o.model, QString(scan.model)) << scan.code;
    }
    EXPECT_EQ(units::messageFor(ScanResult::Unknown, "XH-3"), "没有型号是 XH-3");
    // The desk's last scan taken back; a typed count of a model not scanned.
    EXPECT_EQ(s.recentScans(id, 2), (std::vector<QString>{"XH-2", "XH-2"}));
    EXPECT_EQ(s.undoLastScan(id), QString("XH-2"));
    EXPECT_TRUE(s.setCounted(id, "OLD-1", 2));
    EXPECT_FALSE(s.setCounted(id, "NOPE", 2));
    EXPECT_FALSE(s.setCounted(id, "P-100", -1));
    EXPECT_EQ(figures(s, id), (QStringList{"OLD-1|2|1|1|", "P-100|0|1|-1|", "ThinkPad E14|2|3|-1|", "XH-2|2|2|0|"}));
    const units::CountDifferences d = s.differences(id);
    EXPECT_EQ(d.models, 3);
    EXPECT_EQ(d.gained, 1);
    EXPECT_EQ(d.lost, 2);
    EXPECT_EQ(c.scalar("select count(*) from pdsm").toInt(), 4); // the unknown codes left no scan

    // One count at a time; a count of a category lists its models only and
    // names a model of another category.
    EXPECT_THROW(s.start("打印机"), db::DbError);
    EXPECT_TRUE(s.abandon(id));
    const qint64 printers = s.start("打印机");
    EXPECT_EQ(figures(s, printers), QStringList{"P-100|0|1|-1|"});
    EXPECT_EQ(s.scan(printers, "xh-2").result, ScanResult::OutsideCount);
    EXPECT_EQ(s.scan(id, "P-100").result, ScanResult::Closed);
}

TEST_P(StockTaking, AUnitIssuedAtAnotherDeskDuringTheCountMarksItsModelUntilItIsCountedAgain) {
    TestDb db;
    auto& c = db.conn();
    Warehouse w(c);
    StockTake s(c);
    const qint64 id = s.start({});
    s.scan(id, "ThinkPad E14");
    {
        auto other = db.openAnother();
        data::UnitHistory history(*other);
        other->exec("update hwgl set if_in = '出', khmc = '杭州华联' where hwid = ?", {w.e14[0]});
        history.record(core::codes::UnitEvent::Issue, w.e14[0]);
    }
    EXPECT_TRUE(figures(s, id).contains("ThinkPad E14|1|2|-1|moved"));
    EXPECT_TRUE(figures(s, id).contains("XH-2|0|2|-2|"));
    // Typing the count confirms it against the move (made here a few seconds
    // after the start and before the typing).
    const QDateTime now = QDateTime::currentDateTime();
    c.exec("update pd set ksrq = ?", {now.addSecs(-10)});
    c.exec("update hwll set czsj = ?", {now.addSecs(-5)});
    EXPECT_TRUE(figures(s, id).contains("ThinkPad E14|1|2|-1|moved"));
    EXPECT_TRUE(s.setCounted(id, "ThinkPad E14", 2));
    EXPECT_TRUE(figures(s, id).contains("ThinkPad E14|2|2|0|"));
}

TEST_P(StockTaking, FinishingTakesInWhatIsFoundAndTakesOutWhatIsMissingWithTheirHistory) {
    TestDb db;
    auto& c = db.conn();
    data::session::setOperator("wm01", "王明");
    Warehouse w(c);
    StockTake s(c);
    const qint64 id = s.start({}, "年终盘点");
    units::stockcounts::mend(c); // the fixture's units, written by hand, counted
    for (const char* code : {"ThinkPad E14", "XH-2", "XH-2", "XH-2", "XH-2", "P-100"})
        s.scan(id, code);
    ASSERT_TRUE(s.setCounted(id, "OLD-1", 1));
    const QDate today(2026, 12, 13);
    ASSERT_TRUE(s.finish(id, today));

    const QString n = QString::number(id);
    // Two of XH-2 found beyond the books: two units in stock without a supplier.
    EXPECT_EQ(
        rows(c, "select hwmc, if_in, coalesce(jhid, 0), remark from hwgl where remark like '盘盈%' order by hwid"),
        QStringList(2, "XH-2|入|0|盘盈 盘点 " + n));
    EXPECT_EQ(c.scalar("select rkrq from hwgl where remark like '盘盈%' limit 1").toDateTime().date(), today);
    // Two of ThinkPad E14 missing: the lowest two numbers in stock, as an issue takes them.
    EXPECT_EQ(rows(c, "select hwid, if_in, khmc, pjh, remark from hwgl where khmc = '盘亏' order by hwid"),
              (QStringList{QString("%1|出|盘亏|PD%2|盘亏 盘点 %2").arg(w.e14[0]).arg(n),
                           QString("%1|出|盘亏|PD%2|盘亏 盘点 %2").arg(w.e14[1]).arg(n)}));
    EXPECT_EQ(c.scalar("select ckrq from hwgl where hwid = ?", {w.e14[0]}).toDateTime().date(), today);
    EXPECT_EQ(rows(c, "select cz, nr, op_code, count(*) from hwll group by cz, nr, op_code order by cz"),
              (QStringList{"盘亏|盘点 " + n + "|wm01|2", "盘盈|盘点 " + n + "|wm01|2"}));
    // The count keeps every figure and ends; the figures stay those of the finish.
    EXPECT_EQ(rows(c, "select hwmc, zmsl, spsl, jssl, cy from pdmx order by hwmc"),
              (QStringList{"OLD-1|1|1|1|0", "P-100|1|1|1|0", "ThinkPad E14|3|1|3|-2", "XH-2|2|4|2|2"}));
    EXPECT_EQ(s.count(id)->state, "完成");
    EXPECT_EQ(s.count(id)->note, "年终盘点");
    EXPECT_TRUE(s.count(id)->finished.isValid());
    EXPECT_TRUE(units::stockcounts::check(c).empty()); // the kept stock counts moved along
    EXPECT_EQ(figures(s, id), (QStringList{"OLD-1|1|1|0|", "P-100|1|1|0|", "ThinkPad E14|1|3|-2|", "XH-2|4|2|2|"}));
    EXPECT_FALSE(s.inProgress());
    EXPECT_FALSE(s.finish(id, today));
    EXPECT_EQ(s.scan(id, "XH-2").result, ScanResult::Closed);
}

TEST_P(StockTaking, AnAbandonedCountChangesNoUnit) {
    TestDb db;
    auto& c = db.conn();
    Warehouse w(c);
    const QStringList before = rows(c, "select * from hwgl order by hwid");
    StockTake s(c);
    const qint64 id = s.start({});
    s.scan(id, "XH-2");
    ASSERT_TRUE(s.abandon(id));
    EXPECT_EQ(rows(c, "select * from hwgl order by hwid"), before);
    EXPECT_EQ(c.scalar("select count(*) from hwll").toInt(), 0);
    EXPECT_EQ(s.count(id)->state, "作废");
    EXPECT_FALSE(s.abandon(id));
    EXPECT_FALSE(s.finish(id));
}

// Two program instances scanning into one count at the same time, each then
// taking back its own last scan: nothing lost, nothing counted twice.
TEST_P(StockTaking, TwoDesksScanningIntoOneCountAddUp) {
    TestDb db;
    Warehouse w(db.conn());
    data::session::setDesk("仓库一号");
    const qint64 id = StockTake(db.conn()).start({});
    auto first = db.openAnother();
    auto second = db.openAnother();
    StockTake a(*first);
    data::session::setDesk("仓库二号");
    StockTake b(*second);
    constexpr int kScans = 150;
    const auto scanning = [id](StockTake& s, const char* code, int& counted) {
        for (int i = 0; i < kScans; ++i)
            counted += s.scan(id, code).result == ScanResult::Counted;
    };
    int countedA = 0, countedB = 0;
    std::thread ta([&] { scanning(a, "XH-2", countedA); });
    std::thread tb([&] { scanning(b, "xh-2", countedB); });
    ta.join();
    tb.join();
    EXPECT_EQ(countedA + countedB, 2 * kScans);
    EXPECT_EQ(a.undoLastScan(id), QString("XH-2"));
    EXPECT_EQ(a.recentScans(id, 1000).size(), static_cast<size_t>(kScans - 1));
    EXPECT_EQ(b.recentScans(id, 1000).size(), static_cast<size_t>(kScans));
    EXPECT_TRUE(figures(a, id).contains(QString("XH-2|%1|2|%2|").arg(2 * kScans - 1).arg(2 * kScans - 3)));
}

// Closing the program (or another desk opening it) finds the count in progress with its scans.
TEST_P(StockTaking, ACountIsKeptAcrossARestart) {
    TestDb db;
    Warehouse w(db.conn());
    qint64 id = 0;
    {
        auto before = db.openAnother();
        StockTake s(*before);
        id = s.start("笔记本");
        s.scan(id, "XH-2");
    }
    auto after = db.openAnother();
    StockTake s(*after);
    ASSERT_TRUE(s.inProgress());
    EXPECT_EQ(s.inProgress()->id, id);
    EXPECT_EQ(s.inProgress()->category, "笔记本");
    EXPECT_EQ(s.scan(id, "XH-2").counted, 2);
    EXPECT_EQ(figures(s, id), (QStringList{"ThinkPad E14|0|3|-3|", "XH-2|2|2|0|"}));
}
