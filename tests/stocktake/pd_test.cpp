#include "data/session.h"
#include "print/pdf.h"
#include "stocktake/pd.h"
#include "support/goods.h"
#include "support/screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

struct Window {
    TestDb db;
    ScriptedPrompter prompter;
    std::unique_ptr<Screen<TpdFrm>> screen;

    Window() {
        auto& c = db.conn();
        c.exec("insert into cktype (type_name) values ('笔记本'), ('打印机')");
        c.exec("insert into hwxh (xh, type_name, mc) values ('ThinkPad E14', '笔记本', '联想笔记本'), "
               "('P-100', '打印机', '激光打印机')");
        for (int i = 0; i < 2; ++i)
            addUnit(c, "ThinkPad E14");
        addUnit(c, "P-100");
        open();
    }
    void open() {
        screen.reset();
        screen = std::make_unique<Screen<TpdFrm>>(db.conn());
        activate(&screen->w);
    }
    TpdFrm& w() { return screen->w; }
    QLineEdit* scanBox() { return screen->get<QLineEdit>("edtScan"); }
    QStringList lines() { return testing_support::lines(screen->get<QTableWidget>("dbgLines")); }
};

} // namespace

VELMORA_ON_EACH_ENGINE(StockTakeWindow);

// A clerk starts a count and scans without looking up: an unknown code is said
// in red beside the box and the next scan is not lost; the last scan taken back.
TEST_P(StockTakeWindow, ScansCountWithoutAMessageBoxAndTheLastIsTakenBack) {
    Window t;
    data::session::setDesk("仓库一号");
    EXPECT_EQ(t.w().windowTitle(), "盘点");
    EXPECT_FALSE(t.scanBox()->isEnabled());
    t.screen->press("btnNew");
    ASSERT_TRUE(t.w().shownCount() > 0);
    ASSERT_TRUE(hasFocusIn(&t.w(), t.scanBox()));
    EXPECT_FALSE(t.scanBox()->testAttribute(Qt::WA_InputMethodEnabled)) << "codes are Latin";
    EXPECT_EQ(t.lines(), (QStringList{"P-100|激光打印机|1|0|-1|", "ThinkPad E14|联想笔记本|2|0|-2|"}));

    scan("thinkpad e14");
    scan("NO-SUCH");
    EXPECT_EQ(t.w().scanMessage(), "没有型号是 NO-SUCH");
    scan("ThinkPadE14");
    EXPECT_EQ(t.w().scanMessage(), "");
    scan("P-100");
    EXPECT_TRUE(t.prompter.shown.empty()) << t.prompter.last().toStdString();
    EXPECT_EQ(t.screen->get<QListWidget>("lstScans")->item(0)->text(), "P-100");
    EXPECT_EQ(t.lines(), (QStringList{"P-100|激光打印机|1|1|0|", "ThinkPad E14|联想笔记本|2|2|0|"}));

    t.screen->press("btnUndo");
    EXPECT_EQ(t.lines(), (QStringList{"P-100|激光打印机|1|0|-1|", "ThinkPad E14|联想笔记本|2|2|0|"}));

    // The window opened again (another desk, or after a restart) shows the count in progress.
    const qint64 id = t.w().shownCount();
    t.open();
    EXPECT_EQ(t.w().shownCount(), id);
    EXPECT_EQ(t.lines(), (QStringList{"P-100|激光打印机|1|0|-1|", "ThinkPad E14|联想笔记本|2|2|0|"}));
}

// A count typed into the grid, then the finish confirmed with what it will do.
TEST_P(StockTakeWindow, TypedCountsAndTheFinishNamingWhatItChanges) {
    Window t;
    t.screen->press("btnNew");
    auto* g = t.screen->get<QTableWidget>("dbgLines");
    g->item(1, 3)->setText("3"); // ThinkPad E14: one more than the books
    g->item(0, 3)->setText("0");
    EXPECT_EQ(t.lines(), (QStringList{"P-100|激光打印机|1|0|-1|", "ThinkPad E14|联想笔记本|2|3|1|"}));
    g->item(0, 3)->setText("x");
    EXPECT_EQ(t.prompter.last(), "实盘必须是不小于 0 的整数！");
    t.prompter.clear();

    t.prompter.answers = {true};
    t.screen->press("btnFinish");
    ASSERT_EQ(t.prompter.shown.size(), 1u);
    EXPECT_EQ(t.prompter.last(), QString("有 2 个型号实盘与账面不符，完成盘点将入库 1 台（盘盈）、出库 1 台（盘亏）。"
                                         "确定完成盘点 %1 吗？")
                                     .arg(t.db.conn().scalar("select max(pdid) from pd").toInt()));
    EXPECT_EQ(t.db.conn().scalar("select count(*) from hwgl where if_in = '入'").toInt(), 3);
    EXPECT_EQ(t.db.conn().scalar("select count(*) from hwgl where khmc = '盘亏'").toInt(), 1);
    EXPECT_EQ(t.screen->get<QTableWidget>("dbgCounts")->item(0, 4)->text(), "完成");
    EXPECT_TRUE(t.screen->button("btnNew")->isEnabled());
}

// The count sheet printed blind (no books' figure, 实盘 left to write in) and filled.
TEST_P(StockTakeWindow, TheCountSheetPrintsBlindOrFilled) {
    NEED_TOOLS("pdftotext");
    Window t;
    PdfPrinting printing;
    t.screen->press("btnNew");
    scan("ThinkPad E14");
    ASSERT_TRUE(t.screen->get<QCheckBox>("cbxBlind")->isChecked());
    t.screen->press("btnPrint");
    t.screen->get<QCheckBox>("cbxBlind")->setChecked(false);
    t.screen->press("btnPrint");
    ASSERT_EQ(printing.files.size(), 2);
    const QString blind = pdfText(printing.files[0]);
    const QString filled = pdfText(printing.files[1]);
    for (const QString& text : {blind, filled})
        EXPECT_TRUE(holds(text, "盘点表") && holds(text, "ThinkPad E14") && holds(text, "P-100 激光打印机"))
            << text.toStdString();
    EXPECT_FALSE(holds(blind, "账面")) << blind.toStdString();
    EXPECT_TRUE(holds(filled, "账面") && holds(filled, "差异")) << filled.toStdString();
    // ThinkPad E14: 2 in the books, 1 counted, -1.
    EXPECT_TRUE(holds(filled, "ThinkPad E14 联想笔记本 2 1 -1")) << filled.toStdString();
}

// The shelf labels carry each model's code as a bar code a scanner reads.
TEST_P(StockTakeWindow, TheShelfLabelsCarryTheModelsCodesAsBarCodes) {
    NEED_TOOLS("pdftotext", "pdftoppm", "zbarimg");
    Window t;
    PdfPrinting printing;
    t.screen->press("btnNew");
    t.screen->press("btnLabels");
    ASSERT_EQ(printing.files.size(), 1);
    QStringList codes = scanned(printing.last()).split('\n');
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"CODE-128:P-100", "CODE-128:ThinkPad E14"}));
    EXPECT_TRUE(holds(pdfText(printing.last()), "激光打印机")) << pdfText(printing.last()).toStdString();
}
