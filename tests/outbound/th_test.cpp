/*
 * Tests the returns window TthFrm, which takes issued units back into stock by bar code and a
 * typed reason. Each test checks the effects in hwgl, in the on-screen list, in the exported sheet
 * and in a unit's history. The Window fixture seeds three issued units: two to dealers and one
 * sold through a store, linked to an mcxs row. It then opens the window with a pair of return
 * rights and makes it active, so scan, keys and pressKey reach it by keyboard alone. Prompts are
 * read from a ScriptedPrompter.
 */
#include "data/session.h"
#include "data/tablewriter.h"
#include "db/dates.h"
#include "history/hwll.h"
#include "outbound/issuer.h"
#include "outbound/th.h"
#include "support/desktop.h"
#include "support/goods.h"
#include "support/screen.h"
#include "support/zipread.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Units issued to dealers' customers and sold in a store, then a returns
// window over them, shown as the active window.
struct Window {
    TestDb db;
    ScriptedPrompter prompter;
    std::unique_ptr<Screen<TthFrm>> screen;

    // The first right allows taking back units issued to dealers and the second units sold in a
    // store, as the rights test shows by turning each off.
    explicit Window(units::ReturnRights rights = {true, true}) {
        auto& c = db.conn();
        c.exec("insert into mcxs (xsdd, khxm, finish) values ('银泰卖场', '李雷', '否')");
        // The sale row's id goes only to the store-sold unit, as its mcid.
        const qint64 mcid = c.lastInsertId();
        const struct {
            const char* txm;
            const char* model;
            const char* customer;
            bool store;
        } units[] = {{"TX-1", "ThinkPad T14", "杭州华联", false},
                     {"TX-2", "ThinkPad X1", "绍兴国美", false},
                     {"TX-3", "启天 M430", "银泰卖场:李雷", true}};
        for (const auto& u : units) {
            const qint64 hwid = addUnit(c, u.model, {}, "出", u.txm, u.store ? db::Value(mcid) : db::Value());
            // addUnit leaves pjh, customer and issue date unset, so they are written here.
            c.exec("update hwgl set pjh = 'PJ-9', khmc = ?, ckrq = ? where hwid = ?",
                   {u.customer, QDate(2024, 5, 6), hwid});
        }
        open(rights);
    }
    void open(units::ReturnRights rights) {
        screen.reset();
        screen = std::make_unique<Screen<TthFrm>>(db.conn(), rights);
        // The window must be active for scanned and typed keys to reach it.
        activate(&screen->w);
    }
    TthFrm& w() { return screen->w; }
    QLineEdit* box(const char* name) { return screen->get<QLineEdit>(name); }
    QPushButton* returnButton() { return screen->button("btnTh"); }
    // The time aside.
    QStringList lines() { return testing_support::lines(screen->get<QTableWidget>("DBGrid1"), 1); }
};

} // namespace

VELMORA_ON_EACH_ENGINE(ReturnsWindow);

// A clerk scans, types the reason, presses Enter; three times, no mouse. The
// second reason is typed over the first, the third is the one kept.
TEST_P(ReturnsWindow, ThreeReturnsByThreeScansWithoutTheMouse) {
    Window t;
    testing_support::FakeDesktop desktop;
    ASSERT_TRUE(hasFocusIn(&t.w(), t.box("edtTxm")));
    EXPECT_FALSE(t.box("edtTxm")->testAttribute(Qt::WA_InputMethodEnabled)) << "bar codes are Latin";
    // The tab and blank around the code are trimmed, and the unit's stored fields fill the
    // read-only boxes.
    scan("\tTX-1 ");
    EXPECT_EQ(t.box("edtTxm")->text(), "TX-1");
    EXPECT_EQ(t.box("edtHwmc")->text(), "ThinkPad T14");
    EXPECT_EQ(t.box("edtKhmc")->text(), "杭州华联");
    EXPECT_EQ(t.box("edtPjh")->text(), "PJ-9");
    EXPECT_EQ(t.box("edtCkrq")->text(), db::dates::toDisplay(QDate(2024, 5, 6)));
    EXPECT_TRUE(t.returnButton()->isDefault());
    ASSERT_TRUE(hasFocusIn(&t.w(), t.box("edtReason")));
    keys(keyboard(), "屏幕坏点");
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(hasFocusIn(&t.w(), t.box("edtTxm")));
    // After a return the form clears and the button stays disabled until the next good scan.
    EXPECT_FALSE(t.returnButton()->isEnabled());
    EXPECT_TRUE(t.box("edtHwmc")->text().isEmpty());

    scan("TX-2");
    ASSERT_TRUE(hasFocusIn(&t.w(), t.box("edtReason")));
    // The last reason is kept and selected, so typing replaces it, or Return alone reuses it.
    EXPECT_EQ(t.box("edtReason")->selectedText(), "屏幕坏点");
    keys(keyboard(), "客户拒收");
    pressKey(Qt::Key_Return);

    // Lower case still finds TX-3.
    scan("tx-3");
    EXPECT_EQ(t.box("edtXsdd")->text(), "银泰卖场");
    EXPECT_FALSE(t.box("edtMcid")->text().isEmpty());
    // The reason left from the second return is taken back with TX-3.
    pressKey(Qt::Key_Return);

    EXPECT_TRUE(t.prompter.shown.empty()) << t.prompter.last().toStdString();
    // All three units are back in stock with their bar codes cleared.
    EXPECT_EQ(t.db.conn().scalar("select count(*) from hwgl where if_in = '入' and txm is null").toInt(), 3);
    EXPECT_EQ(t.lines(), (QStringList{"ThinkPad T14|TX-1|杭州华联|屏幕坏点", "ThinkPad X1|TX-2|绍兴国美|客户拒收",
                                      "启天 M430|TX-3|银泰卖场:李雷|客户拒收"}));
    QTest::mouseClick(t.screen->get<QCheckBox>("cbxTotal"), Qt::LeftButton);
    EXPECT_EQ(t.screen->get<QCheckBox>("cbxTotal")->text(), "共3台");

    // BitBtn2 exports the list and opens the file through the fake desktop.
    t.screen->press("BitBtn2");
    ASSERT_EQ(desktop.opened.size(), 1);
    const QMap<QString, QString> cells = sheetCells(desktop.last());
    EXPECT_EQ(cells.value("D1"), "退货");
    QStringList headers, row;
    for (const char* ref : {"A3", "B3", "C3", "D3", "E3"})
        headers << cells.value(ref);
    EXPECT_EQ(headers, (QStringList{"时间", "货物型号", "条形码", "原客户", "退货原因"}));
    for (const char* ref : {"B6", "C6", "D6", "E6"})
        row << cells.value(ref);
    EXPECT_EQ(row, (QStringList{"启天 M430", "TX-3", "银泰卖场:李雷", "客户拒收"}));
    EXPECT_FALSE(cells.value("A4").isEmpty());
    // The title is in row 1 and the headers in row 3. The three returns fill rows 4 to 6, so
    // nothing is in row 7.
    EXPECT_FALSE(cells.contains("A7"));
}

TEST_P(ReturnsWindow, ACodeNoIssuedUnitCarriesIsNamedAndSelectedForTheNextScan) {
    Window t;
    // TX-1X is refused even though it begins with TX-1: only a whole code matches.
    for (const char* code : {"TX-404", "TX-1X"}) {
        scan(code);
        EXPECT_EQ(t.prompter.last(), QString("没有已出库的货物的条形码是 ") + code);
        ASSERT_TRUE(hasFocusIn(&t.w(), t.box("edtTxm")));
        EXPECT_EQ(t.box("edtTxm")->selectedText(), code);
        EXPECT_FALSE(t.returnButton()->isEnabled());
    }
    // A reason and Enter without a unit shown take nothing back.
    t.box("edtReason")->setFocus();
    keys(keyboard(), "故障");
    pressKey(Qt::Key_Return);
    // All three seeded units are still issued.
    EXPECT_EQ(t.db.conn().scalar("select count(*) from hwgl where if_in = '出'").toInt(), 3);
}

TEST_P(ReturnsWindow, AReasonIsAskedForByName) {
    Window t;
    scan("TX-1");
    pressKey(Qt::Key_Return);
    // A shown unit with an empty reason is refused, and the focus goes back to the reason box.
    EXPECT_EQ(t.prompter.last(), "请填写退货原因！");
    EXPECT_TRUE(hasFocusIn(&t.w(), t.box("edtReason")));
    EXPECT_EQ(t.db.conn().scalar("select if_in from hwgl where txm = 'TX-1'").toString(), "出");
}

TEST_P(ReturnsWindow, WithoutTheRightTheWindowSaysWhichIsMissing) {
    struct Case {
        units::ReturnRights rights;
        const char* code;
        const char* message;
    } cases[] = {
        {{true, false}, "TX-3", "退卖场销售的货物需要卖场销售权限！"},
        {{false, true}, "TX-1", "退经销出库的货物需要经销销售权限！"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        Window t(k.rights);
        scan(k.code);
        // The scan is refused at once, before any reason is typed.
        EXPECT_EQ(t.prompter.texts(), QStringList{k.message});
        EXPECT_FALSE(t.box("edtKhmc")->text().isEmpty()) << "whose it is stays shown";
        EXPECT_FALSE(t.returnButton()->isEnabled());
        pressKey(Qt::Key_Return);
        EXPECT_EQ(t.db.conn().scalar("select count(*) from hwgl where if_in = '出'").toInt(), 3);
    }
}

TEST_P(ReturnsWindow, AUnitChangedAtAnotherDeskIsShownAgainAndNothingIsWritten) {
    Window t;
    scan("TX-1");
    auto other = t.db.openAnother();
    // A second connection changes the shown unit's row.
    other->exec("update hwgl set remark = '已检修' where txm = 'TX-1'");
    keys(keyboard(), "故障");
    pressKey(Qt::Key_Return);
    EXPECT_EQ(t.prompter.last(), data::StaleRow().text());
    EXPECT_EQ(t.db.conn().scalar("select if_in from hwgl where txm = 'TX-1'").toString(), "出");
    EXPECT_TRUE(t.lines().isEmpty());
    // What the file holds now is shown: Enter again takes it back.
    ASSERT_TRUE(t.w().shown());
    EXPECT_EQ(t.w().shown()->text("remark"), "已检修");
    // The second Return works against the reloaded values.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(t.lines().size(), 1);
    EXPECT_EQ(t.db.conn().scalar("select count(*) from hwgl where if_in = '出'").toInt(), 2);
}

// Issued, brought back, issued to another customer: the unit's history tells it all.
TEST_P(ReturnsWindow, AReturnThenANewIssueShowInTheUnitsHistory) {
    TestDb db;
    ScriptedPrompter prompter;
    auto& c = db.conn();
    // Sets the operator for the whole process; it is reset at the end so later tests start without
    // one.
    data::session::setOperator("wm01", "王明");
    const qint64 hwid = addUnit(c, "XH-001");
    outbound::Issuer issuer(c);
    ASSERT_EQ(issuer.issue({"XH-001", "TX-1", "PJ-1", "杭州华联", "", QDate(2024, 5, 6)}).hwid, hwid);
    {
        // Only the dealer right is needed, since this unit was issued, not sold in a store.
        Screen<TthFrm> s(c, units::ReturnRights{true, false});
        activate(&s.w);
        scan("TX-1");
        keys(keyboard(), "客户拒收");
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(prompter.shown.empty()) << prompter.last().toStdString();
    }
    // The returned unit is the model's only unit, so the new issue lands on the same hwid.
    ASSERT_EQ(issuer.issue({"XH-001", "TX-8", "PJ-2", "绍兴国美", "", QDate(2024, 6, 1)}).hwid, hwid);

    ThwllFrm history(c);
    history.showUnit(hwid);
    data::DataSet& records = history.records();
    QStringList events, customers;
    for (int r = 0; r < records.count(); ++r) {
        events << records.value(r, records.fieldIndex("cz")).toString();
        customers << records.value(r, records.fieldIndex("khmc")).toString();
    }
    EXPECT_EQ(events, (QStringList{"出库", "退货", "出库"}));
    // The return record has no customer of its own; the old customer appears in its text instead,
    // as checked below.
    EXPECT_EQ(customers, (QStringList{"杭州华联", "", "绍兴国美"}));
    const QString returned = records.value(1, records.fieldIndex("nr")).toString();
    for (const char* part : {"退货原因：客户拒收", "客户名称：杭州华联", "条形码：TX-1", "票据号：PJ-1"})
        EXPECT_TRUE(returned.contains(part)) << part << " in " << returned.toStdString();

    // Found by the bar code it carried: its issue and the return that freed the code.
    history.findChild<QLineEdit*>("edtTxm")->setText("TX-1");
    // Searching by TX-1 finds the first issue and the return, not the second issue, which carried
    // TX-8.
    history.btnSaveClick();
    QStringList byCode;
    for (int r = 0; r < records.count(); ++r)
        byCode << records.value(r, records.fieldIndex("cz")).toString();
    EXPECT_EQ(byCode, (QStringList{"出库", "退货"}));
    data::session::setOperator({}, {});
}
