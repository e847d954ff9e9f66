/*
 * Drives the outbound window TckFrm through widgets looked up by object name, over a test database
 * seeded with two models and two jxs rows. The Window fixture fills the model, bar code and
 * customer boxes, clicks btnCk and returns the last text the ScriptedPrompter saw, so an empty
 * string stands for an issue that went through. Results are checked in two places: the window's
 * issued() list, which holds only what this opening issued, and the hwgl table through the support
 * helpers. open() rebuilds the window over the same connection, and several tests use it after
 * seeding units or to check what survives a new opening.
 */
#include "db/dates.h"
#include "outbound/ck.h"
#include "pickers/jxsSelect.h"
#include "pickers/xhSelect.h"
#include "support/goods.h"
#include "support/screen.h"
#include "ui/datagrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;
using testing_support::ScriptedModals;
using testing_support::ScriptedPrompter;
using testing_support::TestDb;

namespace {

// An outbound window over a file with a few models, dealers and units in stock.
struct Window {
    TestDb db;
    // Collects every prompt the window shows. issue() clears it before each click, so last()
    // reflects that click alone, and answers scripts the replies given to confirmations.
    ScriptedPrompter prompter;
    // Held by pointer so that open() can throw the current window away and build a fresh one over
    // the same connection.
    std::unique_ptr<Screen<TckFrm>> screen;
    // Points into screen. It is set again on each open() and dangles from the moment screen is
    // reset until the new window is built.
    TckFrm* w = nullptr;

    Window() {
        auto& c = db.conn();
        // Two models of one type, inserted in this order; the first test expects the model box to
        // list them in the same order.
        for (const char* xh : {"XH-001", "XH-002"})
            c.exec("insert into hwxh (xh, type_name) values (?, '笔记本')", {xh});
        addJxs(c, "杭州华联", "杭州");
        // A second jxs row, added with the extra "mc" argument. The first test expects it left out
        // of the customer box, and the picker test reaches it as row 1 of the dealer picker.
        addJxs(c, "银泰卖场", "杭州", "mc");
        open();
    }
    void open() {
        // The old window is destroyed before the new one is made, so two windows never coexist
        // over the connection.
        screen.reset();
        screen = std::make_unique<Screen<TckFrm>>(db.conn());
        w = &screen->w;
    }
    template <class T>
    T* find(const char* name) {
        return screen->get<T>(name);
    }
    QComboBox* model() { return find<QComboBox>("cmbXh"); }
    QComboBox* customer() { return find<QComboBox>("cmbKhmc"); }
    QLineEdit* barcode() { return find<QLineEdit>("edtTxm"); }
    // Sets the edit text rather than choosing an index, so the window sees exactly what a clerk
    // typed, blanks included.
    void fill(const QString& xh, const QString& txm, const QString& khmc) {
        model()->setEditText(xh);
        barcode()->setText(txm);
        customer()->setEditText(khmc);
    }
    // The customer defaults to the dealer made in the constructor, so only the model and the bar
    // code vary between calls.
    QString issue(const QString& xh, const QString& txm, const QString& khmc = "杭州华联") {
        fill(xh, txm, khmc);
        prompter.clear();
        find<QPushButton>("btnCk")->click();
        return prompter.last();
    }
    // Reads one column of every row of the issued list as display text, from top to bottom. The
    // default column is hwid, so the result compares directly with the ids addUnit returned.
    QStringList listed(const QString& field = "hwid") {
        QStringList r;
        data::DataSet& l = w->issued();
        for (int i = 0; i < l.count(); ++i)
            r << l.displayText(i, l.fieldIndex(field));
        return r;
    }
    // The N1 action is what the cancel tests use to take the current list row back into stock.
    void cancelCurrent() { find<QAction>("N1")->trigger(); }
};

} // namespace

// Each TEST_P below runs with the parameters this macro supplies, and the suite name must match
// the one used in the tests.
VELMORA_ON_EACH_ENGINE(OutboundWindow);

TEST_P(OutboundWindow, OpensWithChoicesTodayAndAnEmptyList) {
    Window t;
    addUnit(t.db.conn(), "XH-001");
    t.open();
    EXPECT_EQ(t.w->windowTitle(), "经销出库");
    EXPECT_EQ(t.w->issued().count(), 0);
    EXPECT_EQ(t.model()->count(), 2);
    // A count of 2 with XH-002 at index 1 means the box holds exactly the two hwxh rows, in insert
    // order, with no blank entry.
    EXPECT_EQ(t.model()->itemText(1), "XH-002");
    ASSERT_EQ(t.customer()->count(), 1); // dealers only, no stores
    EXPECT_EQ(t.customer()->itemText(0), "杭州华联");
    EXPECT_EQ(t.find<QDateEdit>("dtpCkrq")->date(), QDate::currentDate());
}

// Every case leaves one field empty, taken or too long. The window must show exactly one message,
// keep every entry as typed and move the focus to the box at fault. All the cases share one
// window, so focus is first parked on btnCk; otherwise the focus check could pass simply because
// focus was still left over from the previous case.
TEST_P(OutboundWindow, ShowsEachMessageAndKeepsTheEntries) {
    Window t;
    // One unit is already issued with bar code TX-1, which drives the second case into the
    // duplicate check. XH-002 has no unit at all, which drives the fourth case into no stock.
    addUnit(t.db.conn(), "XH-001", {}, "出", "TX-1");
    struct Case {
        QString model, barcode, customer, message;
        const char* box; // where the focus goes: the box the message is about
    } const cases[] = {
        {"", "TX-1", "", "请选择一种货物型号!", "cmbXh"},
        {"XH-002", "TX-1", "", "此条形码的物品已经出库，请查询检查！", "edtTxm"},
        {"XH-002", "TX-2", "  ", "请填写客户名称！", "cmbKhmc"},
        {"XH-002", "TX-2", "杭州华联", "仓库库存里没有此型号物品！", "cmbXh"},
        {"XH-002", QString(36, 'T'), "杭州华联", "条形码最多35个字符！", "edtTxm"},
        {"XH-002", "TX-2", QString(51, u'杭'), "客户名称最多50个字符！", "cmbKhmc"},
    };
    activate(t.w);
    for (const Case& k : cases) {
        t.find<QPushButton>("btnCk")->setFocus();
        EXPECT_EQ(t.issue(k.model, k.barcode, k.customer), k.message) << k.message.toStdString();
        EXPECT_EQ(t.prompter.shown.size(), 1u);
        EXPECT_EQ(t.model()->currentText(), k.model);
        EXPECT_EQ(t.barcode()->text(), k.barcode);
        EXPECT_EQ(t.customer()->currentText(), k.customer);
        EXPECT_TRUE(hasFocusIn(t.w, t.find<QWidget>(k.box))) << k.message.toStdString();
    }
    // No refusal wrote anything: the hwgl table still has only the seeded issued unit, and the
    // window's list is still empty.
    EXPECT_EQ(issuedCount(t.db.conn()), 1);
    EXPECT_EQ(t.w->issued().count(), 0);
}

// A scanner types each bar code and Return into whatever has the focus: three
// units go out by three scans, the clerk touching neither mouse nor button.
TEST_P(OutboundWindow, ThreeScansEachEndedByReturnIssueThreeUnitsWithoutTheMouse) {
    Window t;
    auto& c = t.db.conn();
    const qint64 u1 = addUnit(c, "XH-001");
    const qint64 u2 = addUnit(c, "XH-001");
    const qint64 u3 = addUnit(c, "XH-001");
    t.open();
    activate(t.w);

    // The model first, then the customer, then back to the bar code box: by keys alone.
    ASSERT_TRUE(hasFocusIn(t.w, t.model()));
    // The focus starts in the model box, so these keys go there.
    keys(keyboard(), "XH-001");
    pressKey(Qt::Key_Tab);
    // Tab order runs model, bar code, one further stop, then customer. That is why two Tabs, and
    // later two Shift+Tabs, are needed to move between the bar code and customer boxes.
    ASSERT_TRUE(hasFocusIn(t.w, t.barcode()));
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    ASSERT_TRUE(hasFocusIn(t.w, t.customer()));
    keys(keyboard(), "杭州华联");
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(hasFocusIn(t.w, t.barcode()));

    for (const char* code : {"6901234567801", "6901234567802", "6901234567803"}) {
        scan(code);
        // Ready for the next scan: the code just used stays, selected, so the next replaces it.
        EXPECT_TRUE(hasFocusIn(t.w, t.barcode())) << code;
        EXPECT_EQ(t.barcode()->text(), code);
        EXPECT_EQ(t.barcode()->selectedText(), code);
    }
    EXPECT_TRUE(t.prompter.shown.empty()) << t.prompter.last().toStdString();
    // Each scan takes the lowest in-stock hwid of the model, so the three codes pair with u1, u2
    // and u3 in that order.
    EXPECT_EQ(rows(c, "select hwid, txm, khmc from hwgl where if_in = '出' order by hwid"),
              (QStringList{QString("%1|6901234567801|杭州华联").arg(u1), QString("%1|6901234567802|杭州华联").arg(u2),
                           QString("%1|6901234567803|杭州华联").arg(u3)}));
    EXPECT_EQ(t.w->issued().count(), 3);

    // A code scanned twice is refused, and the box is ready for the right one.
    scan("6901234567802");
    EXPECT_EQ(t.prompter.texts(), QStringList{"此条形码的物品已经出库，请查询检查！"});
    EXPECT_TRUE(hasFocusIn(t.w, t.barcode()));
    EXPECT_EQ(t.barcode()->selectedText(), "6901234567802");
    EXPECT_EQ(issuedCount(c), 3);
}

// The bar code box takes Latin input only (an input method that is on would
// turn a scan into Chinese), and a scan's blanks and control characters at
// either end are no part of the code, in the check as in the unit.
TEST_P(OutboundWindow, AScanIsTakenWithoutItsBlanksAndControlCharacters) {
    Window t;
    auto& c = t.db.conn();
    const qint64 u1 = addUnit(c, "XH-001");
    addUnit(c, "XH-001");
    t.open();
    EXPECT_FALSE(t.barcode()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(t.barcode()->inputMethodHints() & Qt::ImhLatinOnly);
    // The leading blank and tab and the trailing group separator and carriage return are stripped
    // before both the duplicate check and the write, so txm stores the bare code.
    EXPECT_EQ(t.issue("XH-001", QStringLiteral(" \t6901234567801\x1d\r")), "");
    EXPECT_EQ(column(c, u1, "txm").toString(), "6901234567801");
    // A trailing blank is trimmed in the same way, so this matches the stored code and is refused.
    EXPECT_EQ(t.issue("XH-001", QStringLiteral("6901234567801 ")), "此条形码的物品已经出库，请查询检查！");
    EXPECT_EQ(issuedCount(c), 1);
}

TEST_P(OutboundWindow, IssuedUnitsAreListedInHwidOrderAndRefusedTwice) {
    Window t;
    auto& c = t.db.conn();
    const qint64 u1 = addUnit(c, "XH-001");
    const qint64 u2 = addUnit(c, "XH-002");
    const qint64 u3 = addUnit(c, "XH-001");
    t.open();
    t.find<QPlainTextEdit>("memRemark")->setPlainText("发往分店");

    EXPECT_EQ(t.issue("XH-002", "B-1"), "");
    // The model is matched ignoring case, so "xh-001" finds u1.
    EXPECT_EQ(t.issue("xh-001", "B-2"), "");
    // Rows are listed in hwid order, not issue order: u2 went out first, yet u1 is at the top.
    EXPECT_EQ(t.listed(), (QStringList{QString::number(u1), QString::number(u2)}));
    EXPECT_EQ(t.w->issued().value("hwid").toInt(), u1); // the unit just issued is current
    EXPECT_EQ(t.listed("remark"), (QStringList{"发往分店", "发往分店"}));
    // Bar codes also compare ignoring case, so "b-2" clashes with the B-2 already issued.
    EXPECT_EQ(t.issue("XH-001", "b-2"), "此条形码的物品已经出库，请查询检查！");

    // A later opening starts empty but still knows the bar codes issued before.
    t.open();
    EXPECT_EQ(t.w->issued().count(), 0);
    // The new window's list is empty, but the duplicate check still finds B-1 in hwgl.
    EXPECT_EQ(t.issue("XH-001", "B-1"), "此条形码的物品已经出库，请查询检查！");
    EXPECT_EQ(t.issue("XH-001", "B-3"), "");
    EXPECT_EQ(t.listed(), QStringList{QString::number(u3)});
    // u1 and u2 are issued and u3 has just gone out, so no XH-001 unit is left in stock.
    EXPECT_EQ(t.issue("XH-001", "B-4"), "仓库库存里没有此型号物品！");
}

TEST_P(OutboundWindow, CancelAsksThenPutsTheCurrentUnitBack) {
    Window t;
    auto& c = t.db.conn();
    const qint64 u1 = addUnit(c, "XH-001");
    const qint64 u2 = addUnit(c, "XH-001");
    t.open();

    t.cancelCurrent(); // empty list: nothing asked, nothing done
    EXPECT_TRUE(t.prompter.shown.empty());

    t.find<QPlainTextEdit>("memRemark")->setPlainText("样机");
    t.issue("XH-001", "B-1");
    t.issue("XH-001", "B-2");
    // Row 0 holds u1 because of hwid order, so the cancels below act on u1.
    t.w->issued().setCurrentRow(0);

    t.prompter.clear();
    // The scripted reply refuses the confirmation, and the unit must stay issued.
    t.prompter.answers = {false};
    t.cancelCurrent();
    EXPECT_EQ(t.prompter.texts(), QStringList{"此记录确认要取消出库吗?"});
    EXPECT_EQ(t.prompter.shown.front().kind, ScriptedPrompter::Kind::Confirm);
    EXPECT_EQ(state(c, u1), "出");

    t.cancelCurrent(); // OK this time
    EXPECT_EQ(state(c, u1), "入");
    // Taking the unit back keeps the remark typed at issue time.
    EXPECT_EQ(column(c, u1, "remark").toString(), "样机");
    EXPECT_EQ(t.listed(), QStringList{QString::number(u2)});
    // u1's row is gone, and u2 moves up to row 0 and becomes current.
    EXPECT_EQ(t.w->issued().currentRow(), 0);

    // The freed bar code goes out again, on the unit back in stock.
    EXPECT_EQ(t.issue("XH-001", "B-1"), "");
    EXPECT_EQ(column(c, u1, "txm").toString(), "B-1");
    EXPECT_EQ(t.listed(), (QStringList{QString::number(u1), QString::number(u2)}));
}

TEST_P(OutboundWindow, CountCaptionIsTakenAtTheClick) {
    Window t;
    for (int i = 0; i < 3; ++i)
        addUnit(t.db.conn(), "XH-001");
    t.open();
    auto* box = t.find<QCheckBox>("cbxTotal");
    // One unit issued while the box is unchecked.
    t.issue("XH-001", "");
    QStringList captions;
    box->click();
    captions << box->text();
    t.issue("XH-001", ""); // empty bar codes are never refused
    captions << box->text();
    box->click();
    captions << box->text();
    box->click();
    captions << box->text();
    // The caption is taken only when the box is clicked. The first click counts one unit. The
    // second issue leaves the caption at 共1台. Unchecking resets it to 统计台数. Checking again counts
    // both units: 共2台.
    EXPECT_EQ(captions, (QStringList{"共1台", "共1台", "统计台数", "共2台"}));
}

TEST_P(OutboundWindow, PickersReplaceTheBoxTextEvenWithoutAChoice) {
    Window t;
    t.db.conn().exec("insert into cktype (type_name) values ('笔记本')");
    ScriptedModals modals;
    auto click = [](const char* button) {
        // Builds a modal step that clicks the named button of whatever dialog is open.
        return [button](QDialog& d) { d.findChild<QPushButton*>(button)->click(); };
    };
    auto dblClickBox = [&](QComboBox* box) { QTest::mouseDClick(box->lineEdit(), Qt::LeftButton); };

    t.model()->setEditText("typed");
    modals.steps = {click("BitBtn1")};
    // BitBtn1 takes the picker's current row, the first model, in place of the typed text.
    dblClickBox(t.model());
    EXPECT_EQ(t.model()->currentText(), "XH-001");
    modals.steps = {click("BitBtn2")};
    dblClickBox(t.model());
    // BitBtn2 closes the picker without a choice, and the box is still emptied instead of keeping
    // its old text.
    EXPECT_EQ(t.model()->currentText(), "");

    t.customer()->setEditText("typed");
    modals.steps = {[](QDialog& d) {
        auto& picker = dynamic_cast<TjxsSelectFrm&>(d);
        picker.dealers().setCurrentRow(1); // the store of the area
        picker.findChild<QPushButton*>("BitBtn1")->click();
    }};
    dblClickBox(t.customer());
    EXPECT_EQ(t.customer()->currentText(), "银泰卖场");
    modals.steps = {click("BitBtn2")};
    dblClickBox(t.customer());
    EXPECT_EQ(t.customer()->currentText(), "");
    // Each double-click opened exactly one dialog, four in all.
    EXPECT_EQ(modals.count, 4);
}

TEST_P(OutboundWindow, AnEntryLongerThanItsColumnIsRefusedByNameAndNothingIsCut) {
    Window t;
    addUnit(t.db.conn(), "XH-001");
    struct Case {
        const char* box;
        int width;
        const char* message;
    } cases[] = {{"edtTxm", 35, "条形码最多35个字符！"},
                 {"edtPjh", 50, "票据号最多50个字符！"},
                 {"cmbKhmc", 50, "客户名称最多50个字符！"},
                 {"memRemark", 250, "备注最多250个字符！"}};
    for (const Case& k : cases) {
        // Each case resets the remark and pjh and refills the other three boxes, so the case's own
        // box is the only one over its limit.
        t.fill("XH-001", "TX-1", "杭州华联");
        t.find<QPlainTextEdit>("memRemark")->clear();
        t.find<QLineEdit>("edtPjh")->clear();
        // One character past the column width.
        const QString typed(k.width + 1, QChar(u'长'));
        // Each name is tried first as a line edit, then as a combo box, then as a plain text edit,
        // since the name alone does not say the widget type.
        if (auto* e = t.w->findChild<QLineEdit*>(k.box))
            e->setText(typed);
        else if (auto* b = t.w->findChild<QComboBox*>(k.box))
            b->setEditText(typed);
        else
            t.find<QPlainTextEdit>(k.box)->setPlainText(typed);
        t.prompter.clear();
        t.find<QPushButton>("btnCk")->click();
        EXPECT_EQ(t.prompter.last(), QString::fromUtf8(k.message)) << k.box;
        EXPECT_EQ(issuedCount(t.db.conn()), 0) << k.box;
    }
    // What was typed stays in the box, whole.
    EXPECT_EQ(t.find<QPlainTextEdit>("memRemark")->toPlainText().size(), 251);
}

TEST_P(OutboundWindow, TakingBackAUnitChangedAtAnotherDeskIsRefusedAndTheListShowsItAnew) {
    Window t;
    addUnit(t.db.conn(), "XH-001");
    ASSERT_EQ(t.issue("XH-001", "TX-1"), "");
    auto other = t.db.openAnother();
    // A second connection changes the issued row after the window listed it.
    other->exec("update hwgl set khmc = '银泰卖场' where txm = 'TX-1'");
    t.prompter.clear();
    t.cancelCurrent();
    EXPECT_EQ(t.prompter.last(), QStringLiteral("此记录已被其他操作员修改或删除，请重新打开窗口查看！"));
    EXPECT_EQ(issuedCount(t.db.conn()), 1);
    // After the refusal the list is read again and shows the other desk's customer.
    EXPECT_EQ(t.listed("khmc"), QStringList{"银泰卖场"});
}

// The issue date's picker keeps to the days the system holds.
TEST_P(OutboundWindow, TheIssueDateKeepsToTheValidDays) {
    Window t;
    auto* date = t.find<QDateEdit>("dtpCkrq");
    // The date box's range is the same as the database date helpers' first and last day.
    EXPECT_EQ(date->minimumDate(), db::dates::firstDay());
    EXPECT_EQ(date->maximumDate(), db::dates::lastDay());
}
