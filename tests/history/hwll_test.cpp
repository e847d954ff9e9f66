// The 货物履历 window: a unit's records (also of a unit deleted since), the
// way of a bar code from unit to unit, opened from the goods list, counted and
// exported.
#include "history.h"
#include "history/hwll.h"
#include "outbound/issuer.h"
#include "stockin/registration.h"
#include "support/desktop.h"
#include "support/zipread.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

using namespace testing_support;

namespace {

// Test database holding model XH-1 and n units taken in by ls02 李四 at desk 仓库-2, so each unit's
// history starts with that desk's 入库 record; `prompts` collects the messages the windows show.
struct Units {
    TestDb db;
    ScriptedPrompter prompts;
    // The data set opens on a query that loads no rows (where 1=2), so registerUnits only adds the
    // n new units to it.
    Units(int n) {
        db.conn().exec("insert into hwxh (xh, type_name) values ('XH-1', '笔记本')");
        history_test::atDesk("ls02", "李四", "仓库-2");
        data::DataSet units(db.conn());
        units.setSql("select * from hwgl where 1=2");
        units.setTable("hwgl", "hwid");
        units.open();
        stockin::registerUnits(units, {"XH-1", 1, QString::number(n), QDate(2024, 3, 1), "到货"});
    }
    // Issues one XH-1 unit on 2024-04-02 and returns the number of the unit it took; as the next
    // test traces, that is the lowest unit still in stock.
    qint64 issue(const QString& barcode, const QString& customer = "杭州华联") {
        const auto out = outbound::Issuer(db.conn()).issue({"XH-1", barcode, {}, customer, {}, QDate(2024, 4, 2)});
        EXPECT_EQ(out.result, outbound::IssueResult::Issued) << barcode.toStdString();
        return out.hwid;
    }
    // Takes an issue back by unit number and expects the take-back to succeed.
    void cancel(qint64 hwid) { EXPECT_TRUE(outbound::Issuer(db.conn()).cancel({hwid, {}})); }
};

// The lines of the grid as unit|操作|条形码|客户名称, and the whole lines.
QStringList shortLines(ui::DataGrid* g) {
    // Keeps cells 4, 3, 6 and 8 of each line, which under the window's headers are 序号, 操作, 条形码 and
    // 客户名称; for example, unit 1's issue gives "1|出库|TX-1|杭州华联".
    QStringList out;
    for (const QString& line : lines(g)) {
        const QStringList cells = line.split('|');
        out << cells[4] + "|" + cells[3] + "|" + cells[6] + "|" + cells[8];
    }
    return out;
}

} // namespace

VELMORA_ON_EACH_ENGINE(HistoryWindow);

TEST_P(HistoryWindow, ADeletedUnitKeepsItsWholeHistory) {
    // Two units in stock, so the issue of TX-1 takes unit 1.
    Units t(2);
    t.issue("TX-1");
    {
        // Corrected and then deleted in the goods list.
        auto w = history_test::goodsList(t.db.conn(), "TX-1");
        history_test::typeInto(*w, "edtRemark", "退货");
        w->btnSaveClick();
        w->btnDelClick();
    }
    // Unit 1's row is gone from hwgl, so whatever the history shows below comes from its records
    // alone.
    ASSERT_EQ(t.db.conn().scalar("select count(*) from hwgl where hwid = 1").toInt(), 0);

    Screen<ThwllFrm> s(t.db.conn());
    EXPECT_EQ(s.w.windowTitle(), "货物履历");
    EXPECT_TRUE(lines(s.grid("DBGrid1")).isEmpty());
    // No unit has the bar code "1", so this finds unit 1 by its number.
    history_test::search(s, "1");
    ui::DataGrid* g = s.grid("DBGrid1");
    EXPECT_EQ(headers(g), (QStringList{"时间", "操作员", "工作站", "操作", "序号", "货物型号", "条形码", "票据号",
                                       "客户名称", "内容"}));
    const QStringList shown = lines(g);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shortLines(g),
              (QStringList{"1|入库||", "1|出库|TX-1|杭州华联", "1|修改|TX-1|杭州华联", "1|删除|TX-1|杭州华联"}));
    // section('|', 1) drops the time cell, which changes from run to run.
    EXPECT_TRUE(shown[0].section('|', 1).startsWith("ls02 李四|仓库-2|入库|1|XH-1")) << shown[0].toStdString();
    // A correction's content gives each changed field as old → new, with （空） for an empty value.
    EXPECT_TRUE(shown[2].endsWith("|备注：（空） → 退货")) << shown[2].toStdString();
    // The 删除 record holds every value the deleted unit had, so the unit can still be read from its
    // history.
    EXPECT_TRUE(shown[3].contains("|条形码：TX-1；货物型号：XH-1；入库日期：2024-03-01；出库日期：2024-04-02；"
                                  "进货商序号：1；出入库：出；客户名称：杭州华联；备注：退货"))
        << shown[3].toStdString();

    auto* count = s.get<QCheckBox>("cbxTotal");
    EXPECT_EQ(count->text(), "统计记录数");
    // Ticking the box puts the number of shown records, 4, in place of its label.
    QTest::mouseClick(count, Qt::LeftButton);
    EXPECT_EQ(count->text(), "共4条");

    // FakeDesktop catches the exported file instead of opening it; if nothing was opened, the last
    // prompt says why.
    FakeDesktop desk;
    s.press("BitBtn2");
    ASSERT_EQ(desk.opened.size(), 1) << t.prompts.last().toStdString();
    EXPECT_TRUE(QFileInfo(desk.opened[0]).fileName().contains("货物履历"));
    // The sheet is an xlsx zip; texts may be stored in the shared strings or in the sheet itself,
    // so both are searched together.
    const QString sheet = QString::fromUtf8(readZipMember(desk.opened[0], "xl/sharedStrings.xml") +
                                            readZipMember(desk.opened[0], "xl/worksheets/sheet1.xml"));
    for (const char* text : {"货物履历", "工作站", "仓库-2", "ls02 李四", "删除", "备注：（空） → 退货"})
        EXPECT_TRUE(sheet.contains(QString::fromUtf8(text))) << text;
}

// X-100 goes out on unit 1, comes back, and goes out on unit 2; unit 3 is
// issued with the bar code "1", which is also unit 1's number.
TEST_P(HistoryWindow, ABarCodeThatMovedShowsItsWayAndANumberIsAUnitAsWell) {
    Units t(3);
    t.issue("X-100"); // unit 1
    t.issue("Y-200"); // unit 2
    t.cancel(1);
    t.cancel(2);
    // After both take-backs, units 1 and 2 are in stock again, and the lowest, 1, is issued first.
    t.issue("Z-300");             // unit 1 again, the lowest in stock
    t.issue("X-100", "宁波恒达"); // unit 2
    t.issue("1");                 // unit 3

    Screen<ThwllFrm> s(t.db.conn());
    struct Case {
        const char* typed;
        QStringList listed;
    };
    // "X-100" follows the bar code from unit 1 (issued, taken back) to unit 2; " x-100 " shows
    // that spaces and case do not matter; "1" lists all of unit 1's records and also unit 3, whose
    // bar code is "1"; "Y-2" matches nothing, so part of a bar code finds no unit.
    const Case cases[] = {
        {"X-100", {"1|出库|X-100|杭州华联", "1|取消出库||", "2|出库|X-100|宁波恒达"}},
        {"  x-100 ", {"1|出库|X-100|杭州华联", "1|取消出库||", "2|出库|X-100|宁波恒达"}},
        {"1", {"1|入库||", "1|出库|X-100|杭州华联", "1|取消出库||", "1|出库|Z-300|杭州华联", "3|出库|1|杭州华联"}},
        {"Y-2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        history_test::search(s, QString::fromUtf8(c.typed));
        EXPECT_EQ(shortLines(s.grid("DBGrid1")), c.listed);
    }
    // None of these searches, including the one that finds nothing, shows a message.
    EXPECT_TRUE(t.prompts.shown.empty()) << t.prompts.last().toStdString();

    // Only spaces count as nothing typed and bring the prompt.
    history_test::search(s, "   ");
    EXPECT_EQ(t.prompts.last(), "请填写条形码或序号！");
}

TEST_P(HistoryWindow, TheGoodsListOpensItForTheCurrentUnit) {
    Units t(2);
    t.issue("TX-1");
    t.issue("TX-2");
    auto w = history_test::goodsList(t.db.conn(), {}, "XH-1");
    // Row 1 of the model's list is unit 2, the one issued as TX-2.
    w->units().setCurrentRow(1);

    // The history window opens modally, so this step reads its grid and box while it is still
    // open.
    ScriptedModals modals;
    QStringList seen;
    QString box;
    modals.steps.push_back([&](QDialog& d) {
        auto* h = qobject_cast<ThwllFrm*>(&d);
        ASSERT_NE(h, nullptr);
        seen = shortLines(h->findChild<ui::DataGrid*>("DBGrid1"));
        box = h->findChild<QLineEdit*>("edtTxm")->text();
    });
    auto* button = w->findChild<QPushButton*>("btnHwll");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "履历 &h");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(modals.count, 1);
    // The box holds the unit's number, yet only unit 2's records are listed, although unit 1 was
    // issued under a bar code of its own.
    EXPECT_EQ(box, "2");
    // The unit's records only: "2" is not read as a bar code here.
    EXPECT_EQ(seen, (QStringList{"2|入库||", "2|出库|TX-2|杭州华联"}));
}
