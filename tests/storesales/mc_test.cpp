#include "export/xlsxsheet.h"
#include "outbound/issuer.h"
#include "sales.h"
#include "storesales/mc.h"
#include "support/desktop.h"
#include "support/goods.h"
#include "support/screen.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>

using namespace testing_support;

namespace {

struct Entry {
    TestDb db;
    ScriptedPrompter prompter;
    std::unique_ptr<Screen<TmcFrm>> s;

    Entry() {
        auto& c = db.conn();
        c.exec("insert into hwxh (xh, type_name) values ('XH-1', '笔记本')");
        addJxs(c, "A店", "杭州", "mc");
    }
    Screen<TmcFrm>& open() {
        s = std::make_unique<Screen<TmcFrm>>(db.conn());
        return *s;
    }
    QString issue(const QString& model) {
        s->get<QComboBox>("cmbXh")->setEditText(model);
        prompter.clear();
        s->press("BitBtn2");
        return prompter.last();
    }
    void type(const char* box, const QString& text) {
        auto* e = s->get<QLineEdit>(box);
        e->setFocus();
        e->selectAll();
        keys(e, text);
    }
    QStringList units(const QString& cols = "txm, pjh, ckrq, khmc, if_in, mcid, khtel, khaddress") {
        return rows(db.conn(), "select " + cols + " from hwgl order by hwid");
    }
};

QString today() { return db::Value(QDate::currentDate()).toString(); }

} // namespace

// The five checks of "出库", in order, with a sale added but not saved.
VELMORA_ON_EACH_ENGINE(StoreSaleWindow);

TEST_P(StoreSaleWindow, IssueChecksInTheirOrder) {
    Entry t;
    addUnit(t.db.conn(), "XH-1");
    auto& s = t.open();
    // After each refusal the focus is where the message sends the user.
    const auto focusIn = [&](const char* box) { return hasFocusIn(&t.s->w, t.s->get<QWidget>(box)); };
    EXPECT_EQ(t.issue(""), "请选择一种货物型号!");
    EXPECT_TRUE(focusIn("cmbXh"));
    EXPECT_EQ(t.issue("XH-1"), "请先增加或保存卖场销售记录!!");
    EXPECT_TRUE(focusIn("btnAdd"));
    s.press("btnAdd");
    EXPECT_EQ(t.issue("XH-1"), "请先增加或保存卖场销售记录!!"); // the only row is not written

    addSale(t.db.conn(), "老王");
    t.open().press("btnAdd");
    EXPECT_EQ(t.issue("XH-1"), "请填写客户姓名！");
    EXPECT_TRUE(focusIn("edtKhxm"));
    t.type("edtKhxm", "  ");
    EXPECT_EQ(t.issue("XH-1"), "请填写客户姓名！");
    t.type("edtKhxm", "张三");
    EXPECT_EQ(t.issue("XH-1"), "请先保存销售主纪录，在录入货物型号等详细信息！");
    EXPECT_TRUE(focusIn("btnSave"));
    t.s->press("btnSave");
    EXPECT_EQ(t.issue("XH-2"), "仓库入库记录里没有此型号物品！");
    EXPECT_TRUE(focusIn("cmbXh"));
    EXPECT_EQ(t.s->get<QComboBox>("cmbXh")->lineEdit()->selectedText(), "XH-2");
    EXPECT_EQ(t.issue("XH-1"), "");
    EXPECT_TRUE(focusIn("cmbXh"));
    EXPECT_EQ(issuedCount(t.db.conn()), 1);
}

// Tab goes through the sale's details as they are read, row by row, and on
// to the bill number and the model box.
TEST(StoreSaleKeys, TabVisitsTheDetailsInReadingOrder) {
    Entry t;
    addSale(t.db.conn(), "张三");
    auto& s = t.open();
    activate(&s.w);
    // Opened, the focus is in the model box, where no key changes the stored sale.
    ASSERT_TRUE(hasFocusIn(&s.w, s.get<QWidget>("cmbXh")));
    s.get<QWidget>("edtGjrq")->setFocus(Qt::TabFocusReason);
    const QStringList order = {"cmbXsdd",      "edtKhxm", "edtXhms", "cmbCzxt", "edtCxrj",   "edtCxp",
                               "edtCxy",       "edtTel",  "edtShrq", "edtGcs",  "cmbFinish", "edtTs",
                               "edtKhaddress", "edtBz",   "edtPjh",  "cmbXh"};
    for (const QString& next : order) {
        pressKey(Qt::Key_Tab);
        EXPECT_TRUE(hasFocusIn(&s.w, s.get<QWidget>(next.toLatin1().constData()))) << next.toStdString();
    }
}

// A scanner sends a model's code and Return into the model box: each scan
// issues one unit to the current sale and leaves the box ready for the next,
// also while the box's completion list is open.
TEST_P(StoreSaleWindow, ThreeScansEachEndedByReturnIssueThreeUnits) {
    Entry t;
    auto& c = t.db.conn();
    c.exec("insert into hwxh (xh, type_name) values ('XH-10', '笔记本')"); // offered too while "XH-1" is typed
    const qint64 sale = addSale(c, "张三");
    for (int i = 0; i < 3; ++i)
        addUnit(c, "XH-1");
    addUnit(c, "XH-10");
    auto& s = t.open();
    activate(&s.w);
    auto* model = s.get<QComboBox>("cmbXh");
    model->setFocus();
    for (int i = 0; i < 3; ++i) {
        scan("XH-1");
        EXPECT_TRUE(hasFocusIn(&s.w, model)) << i;
        EXPECT_EQ(model->currentText(), "XH-1");
        EXPECT_EQ(model->lineEdit()->selectedText(), "XH-1");
    }
    EXPECT_TRUE(t.prompter.shown.empty()) << t.prompter.last().toStdString();
    const QString unit = "XH-1|" + QString::number(sale);
    EXPECT_EQ(rows(c, "select hwmc, mcid from hwgl where if_in = '出' order by hwid"), (QStringList{unit, unit, unit}));
    EXPECT_EQ(lines(s.grid("DBGrid2")).size(), 3);

    scan("XH-1");
    EXPECT_EQ(t.prompter.texts(), QStringList{"仓库入库记录里没有此型号物品！"});
    EXPECT_TRUE(hasFocusIn(&s.w, model));
    EXPECT_EQ(issuedCount(c), 3);
}

// The model box takes Latin input only, as a scanner types into it, and a
// scan's blanks and control characters at either end are no part of the model.
TEST_P(StoreSaleWindow, AScannedModelIsTakenWithoutItsBlanksAndControlCharacters) {
    Entry t;
    auto& c = t.db.conn();
    const qint64 sale = addSale(c, "张三");
    addUnit(c, "XH-1");
    auto& s = t.open();
    auto* model = s.get<QComboBox>("cmbXh");
    EXPECT_FALSE(model->lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(t.issue(QStringLiteral(" XH-1\t")), "");
    EXPECT_EQ(rows(c, "select hwmc, mcid from hwgl where if_in = '出'"), QStringList{"XH-1|" + QString::number(sale)});
    EXPECT_EQ(t.issue(QStringLiteral(" \r ")), "请选择一种货物型号!");
    // The bar code cells of the units list take Latin input only as well.
    auto* g = s.grid("DBGrid2");
    select(g, 0, static_cast<int>(headers(g).indexOf("条形码")));
    g->edit(g->currentIndex());
    QWidget* editor = g->indexWidget(g->currentIndex());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->testAttribute(Qt::WA_InputMethodEnabled));
}

// A date typed into a unit's 出库日期 cell that is no date is refused once and
// stays in its open cell, on its row, when Up would leave it; mended, Return
// takes it and 保存 (the default button, if any) or leaving the row stores it.
TEST_P(StoreSaleWindow, ARefusedIssueDateStaysInItsCell) {
    Entry t;
    auto& c = t.db.conn();
    const qint64 sale = addSale(c, "张三");
    addUnit(c, "XH-1", {}, "出", "TX-1", sale);
    const qint64 second = addUnit(c, "XH-1", {}, "出", "TX-2", sale);
    auto& s = t.open();
    activate(&s.w);
    auto* g = s.grid("DBGrid2");
    g->setFocus();
    select(g, 1, static_cast<int>(headers(g).indexOf("出库日期")));
    for (const char ch : QByteArray("2026/2/30"))
        QTest::keyClick(keyboard(), ch);
    QWidget* editor = keyboard();
    pressKey(Qt::Key_Up);
    EXPECT_EQ(t.prompter.texts(), QStringList{"出库日期: '2026/2/30' 不是有效的日期"});
    EXPECT_EQ(keyboard(), editor);
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), "2026/2/30");
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(s.w.findChild<data::DataSet*>("adsMcxshp")->currentRow(), 1);
    EXPECT_TRUE(column(c, second, "ckrq").isNull());

    pressKey(Qt::Key_A, Qt::ControlModifier);
    for (const char ch : QByteArray("2024/3/9"))
        QTest::keyClick(keyboard(), ch);
    pressKey(Qt::Key_Return);
    pressKey(Qt::Key_Up); // leaving the row stores it
    EXPECT_EQ(column(c, second, "ckrq").toDateTime().date(), QDate(2024, 3, 9));
    EXPECT_EQ(t.prompter.shown.size(), 1u);
}

// The unit takes the sale's boxes as they stand, saved or not; a joined
// store:customer too long for the unit's customer column is refused.
TEST_P(StoreSaleWindow, IssueWritesTheSaleDetailsOrRefusesWhatDoesNotFit) {
    Entry t;
    const qint64 sale = addSale(t.db.conn(), "老王");
    addUnit(t.db.conn(), "XH-1");
    auto& s = t.open();
    t.type("edtKhxm", "张三");
    t.type("edtTel", "0571-888");
    t.type("edtKhaddress", "西湖路1号");
    s.get<QComboBox>("cmbXsdd")->setEditText(QString(48, QChar(0x5E97)));
    EXPECT_EQ(t.issue("XH-1"), "客户名称最多50个字符！");
    EXPECT_EQ(issuedCount(t.db.conn()), 0);

    s.get<QComboBox>("cmbXsdd")->setEditText("A店");
    EXPECT_EQ(t.issue("XH-1"), "");
    EXPECT_EQ(t.units(), QStringList{"<null>|<null>|" + today() + "|A店:张三|出|" + QString::number(sale) +
                                     "|0571-888|西湖路1号"});
    // The sale itself was not written by the issue.
    EXPECT_EQ(rows(t.db.conn(), "select khxm from mcxs"), QStringList{"老王"});
    EXPECT_EQ(lines(s.grid("DBGrid2")).size(), 1);
}

// Whole model, letter case ignored, lowest hwid first; stock runs out.
TEST_P(StoreSaleWindow, IssuesByWholeModelUntilStockRunsOut) {
    Entry t;
    auto& c = t.db.conn();
    addSale(c, "张三");
    const qint64 first = addUnit(c, "ABC");
    const qint64 second = addUnit(c, "ABC");
    addUnit(c, "ABCD");
    auto& s = t.open();
    EXPECT_EQ(t.issue("ab"), "仓库入库记录里没有此型号物品！");
    EXPECT_EQ(t.issue("abc"), "");
    EXPECT_EQ(state(c, first), "出");
    EXPECT_EQ(t.issue("abc"), "");
    EXPECT_EQ(state(c, second), "出");
    EXPECT_EQ(t.issue("abc"), "仓库入库记录里没有此型号物品！");
    EXPECT_EQ(lines(s.grid("DBGrid2")).size(), 2);
}

// Enter in "票据号" sets the current unit's bill number; Save writes it.
TEST_P(StoreSaleWindow, EnterInBillNumberSetsTheCurrentUnit) {
    Entry t;
    auto& c = t.db.conn();
    const qint64 sale = addSale(c, "张三");
    auto& s = t.open();
    auto* bill = s.get<QLineEdit>("edtPjh");
    bill->setText("FP-1");
    QTest::keyClick(bill, Qt::Key_Return);
    EXPECT_FALSE(s.w.units().isEditing()); // no units: nothing happens

    const qint64 unit = addUnit(c, "XH-1", {}, "出", {}, sale);
    t.open();
    bill = t.s->get<QLineEdit>("edtPjh");
    bill->setText("  ");
    QTest::keyClick(bill, Qt::Key_Enter);
    EXPECT_FALSE(t.s->w.units().isEditing());
    bill->setText(" FP-1 ");
    QTest::keyClick(bill, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(t.s->w.units().value("pjh").toString(), "FP-1");
    EXPECT_EQ(bill->text(), " FP-1 ");
    EXPECT_TRUE(column(c, unit, "pjh").isNull()); // not written yet
    t.s->press("btnSave");
    EXPECT_EQ(column(c, unit, "pjh").toString(), "FP-1");
}

// Cancel issue empties the issue columns, keeps the sale's number and the
// customer's contact, and the unit can be sold again at once.
TEST_P(StoreSaleWindow, CancelIssueResetsTheUnit) {
    Entry t;
    auto& c = t.db.conn();
    const qint64 sale = addSale(c, "张三");
    addUnit(c, "XH-1");
    auto& s = t.open();
    t.type("edtTel", "0571-1");
    t.issue("XH-1");
    ui::DataGrid* g = s.grid("DBGrid2");
    type(g, 0, 1, "TX-1");
    type(g, 0, 2, "PJ-1");
    s.press("btnSave");
    t.prompter.answers = {false};
    s.get<QAction>("nn1")->trigger();
    EXPECT_EQ(t.units("if_in").join(','), "出");
    s.get<QAction>("nn1")->trigger();
    EXPECT_EQ(t.units(), QStringList{"<null>|<null>|<null>|<null>|入|" + QString::number(sale) + "|0571-1|<null>"});
    EXPECT_TRUE(lines(g).isEmpty());
    EXPECT_EQ(t.prompter.texts().filter("取消出库").size(), 2);
    EXPECT_EQ(t.issue("XH-1"), "");
}

// Delete returns only the units still issued under the sale, together with the
// removal of the sale: all or nothing. A new sale never written is discarded.
TEST_P(StoreSaleWindow, DeleteReturnsTheSalesUnitsInOneTransaction) {
    Entry t;
    auto& c = t.db.conn();
    const qint64 other = addSale(c, "李四");
    const qint64 sale = addSale(c, "张三");
    const qint64 kept = addUnit(c, "XH-1", {}, "出", "T-1", sale);
    const qint64 left = addUnit(c, "XH-1", {}, "入", {}, sale); // cancelled from the sale earlier
    const qint64 elsewhere = addUnit(c, "XH-1", {}, "出", {}, other);
    outbound::Issuer dealer(c);
    ASSERT_EQ(dealer.issue({"XH-1", "D-1", {}, "杭州华联", {}, QDate(2024, 4, 2)}).hwid, left);

    auto& s = t.open();
    s.press("btnAdd");
    t.prompter.clear();
    s.press("btnDel"); // the new row only
    EXPECT_TRUE(t.prompter.shown.empty());
    EXPECT_EQ(s.w.sales().count(), 2);

    t.db.refuse("no_delete", "delete", "mcxs");
    s.press("btnDel");
    EXPECT_EQ(state(c, kept), "出"); // the failed removal took the return back
    t.db.lift("no_delete", "mcxs");

    s.press("btnDel");
    EXPECT_EQ(rows(c, "select mcid from mcxs"), QStringList{QString::number(other)});
    EXPECT_EQ(t.units("hwid, if_in, txm"), (QStringList{QString("%1|入|T-1").arg(kept), QString("%1|出|D-1").arg(left),
                                                        QString("%1|出|<null>").arg(elsewhere)}));
    EXPECT_EQ(t.issue("XH-1"), ""); // back in stock, sold again at once
    EXPECT_EQ(state(c, kept), "出");
}

// "出库" sells into the sale only while it is as the window read it: changed
// or deleted at another desk, no unit is taken, the user is told, and the
// sale is read again (or leaves the list).
TEST_P(StoreSaleWindow, ASaleChangedOrDeletedAtAnotherDeskTakesNoUnit) {
    Entry t;
    auto& c = t.db.conn();
    const qint64 kept = addSale(c, "老王");
    const qint64 sale = addSale(c, "张三");
    const qint64 unit = addUnit(c, "XH-1");
    auto& s = t.open(); // the newest sale is current
    const QString stale = "此记录已被其他操作员修改或删除，请重新打开窗口查看！";
    auto other = t.db.openAnother();

    other->exec("update mcxs set tel = '0571-1' where mcid = ?", {sale});
    EXPECT_EQ(t.issue("XH-1"), stale);
    EXPECT_EQ(state(c, unit), "入");
    EXPECT_EQ(s.get<QLineEdit>("edtTel")->text(), "0571-1");
    EXPECT_EQ(t.issue("XH-1"), ""); // read again: as the file holds it now
    EXPECT_EQ(column(c, unit, "mcid").toInt(), sale);

    const qint64 next = addUnit(c, "XH-1");
    other->exec("update hwgl set if_in = '入' where mcid = ?", {sale});
    other->exec("delete from mcxs where mcid = ?", {sale});
    EXPECT_EQ(t.issue("XH-1"), stale);
    EXPECT_EQ(issuedCount(c), 0);
    EXPECT_TRUE(column(c, next, "mcid").isNull());
    EXPECT_EQ(s.w.sales().count(), 1);
    EXPECT_EQ(s.w.sales().value("mcid").toInt(), kept);
}

// Writing a unit whose bar code another issued unit holds warns, naming that
// unit, and writes all the same; the row itself does not count.
TEST_P(StoreSaleWindow, BarCodeWarningNamesTheOtherUnit) {
    Entry t;
    auto& c = t.db.conn();
    const qint64 sale = addSale(c, "张三");
    const qint64 holder = addUnit(c, "XH-1", {}, "出", "TX-9");
    const qint64 unit = addUnit(c, "XH-1", {}, "出", {}, sale);
    auto& s = t.open();
    type(s.grid("DBGrid2"), 0, 1, "tx-9 ");
    s.press("btnSave");
    EXPECT_EQ(t.prompter.texts(),
              QStringList{QString("货物序号为%1条形码为TX-9的物品已经出库，不能重复出库，请查询检查！").arg(holder)});
    EXPECT_EQ(column(c, unit, "txm").toString(), "tx-9"); // a scan's trailing blank is no part of the code
    c.exec("update hwgl set txm = 'TX-8' where hwid = ?", {holder});
    t.open();
    t.prompter.clear();
    t.s->press("btnSave");
    EXPECT_TRUE(t.prompter.shown.empty()) << t.prompter.last().toStdString();
}

TEST_P(StoreSaleWindow, CountsWrittenSales) {
    Entry t;
    addSale(t.db.conn(), "张三");
    addSale(t.db.conn(), "李四");
    addSale(t.db.conn(), "王五", "A店", "完工");
    auto& s = t.open();
    auto* box = s.get<QCheckBox>("cbxTotal");
    EXPECT_EQ(box->text(), "统计记录");
    s.press("btnAdd");
    box->click();
    EXPECT_EQ(box->text(), "共有2条未完成");
    box->click();
    EXPECT_EQ(box->text(), "统计未完成记录数");
}

// Opening: the newest unfinished sale current with its units; the grids offer
// no row of their own; picker cancelled empties the model box.
TEST_P(StoreSaleWindow, OpensOnTheNewestSaleAndKeepsToItsOwnRows) {
    Entry t;
    auto& c = t.db.conn();
    addSale(c, "张三");
    const qint64 newest = addSale(c, "李四");
    addSale(c, "王五", "A店", "完工");
    addUnit(c, "XH-1", {}, "出", "TX-1", newest);
    auto& s = t.open();
    EXPECT_EQ(s.w.sales().count(), 2);
    EXPECT_EQ(s.get<QLineEdit>("edtKhxm")->text(), "李四");
    ui::DataGrid* g = s.grid("DBGrid2");
    EXPECT_EQ(headers(g),
              (QStringList{"序号", "条形码", "票据号", "货物型号", "客户名称", "出库日期", "入库日期", "出入"}));
    g->setFocus();
    select(g, 0);
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_Insert);
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(s.w.units().count(), 1);
    EXPECT_EQ(c.scalar("select count(*) from hwgl").toInt(), 1);
    const auto texts = [](QMenu* m) {
        QStringList l;
        for (QAction* a : m->actions())
            l << a->text();
        return l;
    };
    EXPECT_EQ(texts(s.get<QMenu>("PopupMenu1")), (QStringList{"增加", "删除", "保存", "退出"}));
    EXPECT_EQ(texts(s.get<QMenu>("PopupMenu2")), (QStringList{"取消出库", "保存"}));

    ScriptedModals modals; // the picker is closed without a choice
    s.get<QComboBox>("cmbXh")->setEditText("XH-1");
    QTest::mouseDClick(s.get<QComboBox>("cmbXh")->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(modals.count, 1);
    EXPECT_EQ(s.get<QComboBox>("cmbXh")->currentText(), "");
}

// Closing (button or Esc) while a sale and a unit are being edited discards both;
// an over-long detail is refused by Save with its field named.
TEST_P(StoreSaleWindow, CloseDiscardsAndSaveRefusesWhatDoesNotFit) {
    Entry t;
    auto& c = t.db.conn();
    const qint64 sale = addSale(c, "张三");
    addUnit(c, "XH-1", {}, "出", {}, sale);
    for (const char* how : {"button", "esc"}) {
        auto& s = t.open();
        t.type("edtXhms", "改过");
        type(s.grid("DBGrid2"), 0, 1, "TX-5");
        if (QString(how) == "esc")
            QTest::keyClick(&s.w, Qt::Key_Escape);
        else
            s.press("btnClose");
        EXPECT_FALSE(s.w.isVisible()) << how;
    }
    t.s.reset();
    EXPECT_EQ(rows(c, "select xhms from mcxs"), QStringList{"<null>"});
    EXPECT_EQ(t.units("txm"), QStringList{"<null>"});

    t.open();
    t.type("edtKhxm", "一二三四五六七八九");
    t.s->press("btnSave");
    EXPECT_EQ(t.prompter.last(), "客户姓名最多8个字符！");
    EXPECT_EQ(rows(c, "select khxm from mcxs"), QStringList{"张三"});
}

// Export reads every sale with the store-sales layout; the sale the window
// shows stays current, with its own units.
TEST_P(StoreSaleWindow, ExportKeepsTheCurrentSale) {
    Entry t;
    auto& c = t.db.conn();
    addSale(c, "张三");
    const qint64 newest = addSale(c, "李四");
    const qint64 unit = addUnit(c, "XH-1", {}, "出", "TX-1", newest);
    FakeDesktop desk;
    auto& s = t.open();
    const int current = s.w.sales().currentRow();
    s.press("BitBtn3");
    EXPECT_TRUE(QFile::exists(desk.last())) << desk.last().toStdString();
    EXPECT_EQ(s.w.sales().currentRow(), current);
    EXPECT_EQ(s.get<QLineEdit>("edtKhxm")->text(), "李四");
    EXPECT_EQ(s.w.units().value("hwid").toInt(), unit);
    EXPECT_TRUE(t.prompter.shown.empty()) << t.prompter.last().toStdString();
}
