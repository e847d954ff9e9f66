// The print buttons of the windows: what each prints, their accelerators
// (unique in their window), and the preview with its paper and its PDF.
#include "outbound/ck.h"
#include "pdf.h"
#include "print/list.h"
#include "print/preview.h"
#include "print/slips.h"
#include "queries/ckmx.h"
#include "queries/goodscriteria.h"
#include "storesales/mc.h"
#include "storesales/mccx.h"
#include "support/desktop.h"
#include "support/goods.h"
#include "support/screen.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

using namespace testing_support;

namespace {

// The letters after "&" in every button and label of a window.
QStringList accelerators(QWidget& w) {
    // Both buttons and labels are scanned, because a label can carry an accelerator for its buddy
    // field.
    QStringList found;
    QStringList texts;
    for (auto* b : w.findChildren<QAbstractButton*>())
        texts << b->text();
    for (auto* l : w.findChildren<QLabel*>())
        texts << l->text();
    // The letter after "&" is lowercased, so "&P" and "&p" count as the same key; "&" followed by
    // a space or another "&" yields nothing.
    static const QRegularExpression amp("&([^&\\s])");
    for (const QString& t : texts)
        for (auto m = amp.globalMatch(t); m.hasNext();)
            found << m.next().captured(1).toLower();
    return found;
}

// Inserts the one model and then n out-going units numbered PF3KX00001 upward, all under the same
// bill, customer, day and address, so any one of them prints the same note.
void issuedUnits(db::Connection& c, int n, const QString& bill) {
    c.exec("insert into hwxh (xh, type_name, mc) values ('TP-E14', '笔记本', 'ThinkPad E14 笔记本电脑')");
    for (int i = 1; i <= n; ++i) {
        const qint64 id = addUnit(c, "TP-E14", "随机附送鼠标与电脑包，客户要求周六上午送到", "出",
                                  QString("PF3KX%1").arg(i, 5, 10, QChar('0')));
        c.exec("update hwgl set pjh = ?, khmc = '杭州华联电脑', ckrq = '2024-06-01 00:00:00', "
               "khaddress = '杭州市拱墅区湖墅南路 88 号' where hwid = ?",
               {bill, id});
    }
}

} // namespace

TEST(PrintButtons, EachWindowsPrintAcceleratorsAreItsOwn) {
    TestDb db;
    ScriptedPrompter prompts;
    // Each letter used for printing must occur exactly once among the window's accelerators, or
    // Alt+letter would be ambiguous.
    const auto check = [](QWidget& w, const QStringList& printing) {
        const QStringList letters = accelerators(w);
        for (const QString& letter : printing)
            EXPECT_EQ(letters.count(letter), 1) << w.objectName().toStdString() << " &" << letter.toStdString();
    };
    {
        Screen<TckFrm> s(db.conn());
        EXPECT_EQ(s.button("btnPrint")->text(), "打印出库单 &p");
        check(s.w, {"p"});
    }
    {
        Screen<TckmxFrm> s(db.conn());
        EXPECT_EQ(s.button("btnPrintList")->text(), "打印列表 &l");
        check(s.w, {"p", "l"});
    }
    {
        Screen<TmcFrm> s(db.conn());
        EXPECT_EQ(s.button("btnPrint")->text(), "打印销售单 &p");
        check(s.w, {"p"});
    }
    {
        Screen<TmccxFrm> s(db.conn());
        // Only uniqueness is checked for this window's print letters; its button texts are not
        // compared.
        check(s.w, {"p", "l"});
    }
}

VELMORA_ON_EACH_ENGINE(PrintFromWindows);

TEST_P(PrintFromWindows, TheOutboundWindowPrintsTheBillOfTheLineJustIssued) {
    NEED_TOOLS("pdftotext");
    TestDb db;
    ScriptedPrompter prompts;
    PdfPrinting printing;
    auto& c = db.conn();
    c.exec("insert into hwxh (xh, type_name) values ('TP-E14', '笔记本')");
    addJxs(c, "杭州华联电脑", "杭州");
    // The unit starts in stock, so the outbound window can issue it when btnCk is pressed.
    addUnit(c, "TP-E14", {}, "入", "PF3KX1A7");
    Screen<TckFrm> s(c);
    s.get<QComboBox>("cmbXh")->setEditText("TP-E14");
    s.get<QLineEdit>("edtTxm")->setText("PF3KX1A7");
    s.get<QLineEdit>("edtPjh")->setText("CK20240601-007");
    s.get<QComboBox>("cmbKhmc")->setEditText("杭州华联电脑");
    s.press("btnCk");
    // On failure, the prompts explain why nothing was issued.
    ASSERT_EQ(s.w.issued().count(), 1) << prompts.texts().join("\n").toStdString();
    activate(&s.w);
    pressKey(Qt::Key_P, Qt::AltModifier);
    QTest::qWait(250); // an accelerator clicks the button after its press animation
    ASSERT_EQ(printing.files.size(), 1);
    const QString text = pdfText(printing.last());
    EXPECT_TRUE(holds(text, "CK20240601-007") && holds(text, "PF3KX1A7")) << text.toStdString();
}

TEST_P(PrintFromWindows, TheGoodsListPrintsTheUnitsBillAndItselfAcrossTheWidthWithItsHeaderOnEveryPage) {
    NEED_TOOLS("pdftotext", "pdfinfo");
    TestDb db;
    ScriptedPrompter prompts;
    PdfPrinting printing;
    issuedUnits(db.conn(), 90, "CK20240601-007");
    auto w = std::make_unique<TckmxFrm>(db.conn());
    queries::GoodsQuery q;
    // A one-day stock-in range is enough to list all 90 units.
    q.stockIn = queries::DayRange{QDate(2024, 3, 1), QDate(2024, 3, 1)};
    w->sqlWhere = queries::goodsCriteria(q);
    w->show();
    QApplication::processEvents();
    ASSERT_EQ(w->units().count(), 90);

    // btnPrint prints the bill of the current unit, and all 90 units share that bill and customer.
    QTest::mouseClick(w->findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
    ASSERT_EQ(printing.files.size(), 1);
    EXPECT_TRUE(holds(pdfText(printing.last()), "共 90 台"));

    // btnPrintList prints the grid itself, as a second file.
    QTest::mouseClick(w->findChild<QPushButton*>("btnPrintList"), Qt::LeftButton);
    ASSERT_EQ(printing.files.size(), 2);
    const QString pdf = printing.last();
    EXPECT_EQ(pdfPageSize(pdf), "842 x 595"); // eleven columns: A4 across
    const int pages = pdfPages(pdf);
    EXPECT_GE(pages, 3);
    int units = 0;
    for (int p = 1; p <= pages; ++p) {
        const QString page = pdfText(pdf, p);
        for (const char* header : {"序号", "条形码", "货物型号", "进货单位", "客户地址", "出入库"})
            EXPECT_TRUE(holds(page, QString::fromUtf8(header))) << "page " << p << " " << header;
        EXPECT_TRUE(holds(page, QString("第 %1 页，共 %2 页").arg(p).arg(pages))) << "page " << p;
        // The pattern counts unit codes on each page; a total of 90 means each row was printed
        // once, across however many pages there are.
        units += page.count(QRegularExpression("PF3KX\\d{5}"));
    }
    EXPECT_EQ(units, 90);
    EXPECT_TRUE(holds(pdfText(pdf, 1), "货物查询"));
    // Printing the list must not raise any prompt, for example about its width.
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join("\n").toStdString();
}

TEST_P(PrintFromWindows, TheStoreSalesResultPrintsTheCurrentSaleAndTheList) {
    NEED_TOOLS("pdftotext");
    TestDb db;
    ScriptedPrompter prompts;
    PdfPrinting printing;
    auto& c = db.conn();
    // The two sales get mcid 1 and 2, which the units below refer to.
    c.exec("insert into mcxs (gjrq, xsdd, khxm, finish, ts) values ('2024-06-08 00:00:00', '国美文三路店', '王丽', "
           "'否', 1), ('2024-06-09 00:00:00', '苏宁庆春店', '陈刚', '完工', 1)");
    addUnit(c, "TP-E14", {}, "出", "PF3KXSALE1", 1);
    addUnit(c, "TP-E14", {}, "出", "PF3KXSALE2", 2);
    TmccxFrm w(c);
    // "mcid > 0" matches every sale, so the list shows both rows.
    w.sqlWhere.add("mcid > ?", {0});
    w.show();
    QApplication::processEvents();
    // Row 1 is the second sale; the slip must carry only that sale's customer and unit.
    w.sales().setCurrentRow(1);
    QTest::mouseClick(w.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
    ASSERT_EQ(printing.files.size(), 1);
    const QString slip = pdfText(printing.last());
    EXPECT_TRUE(holds(slip, "陈刚") && holds(slip, "PF3KXSALE2")) << slip.toStdString();
    EXPECT_FALSE(holds(slip, "PF3KXSALE1"));
    QTest::mouseClick(w.findChild<QPushButton*>("btnPrintList"), Qt::LeftButton);
    ASSERT_EQ(printing.files.size(), 2);
    const QString list = pdfText(printing.last());
    EXPECT_TRUE(holds(list, "王丽") && holds(list, "苏宁庆春店") && holds(list, "卖场销售查询")) << list.toStdString();
}

TEST(PrintPreview, KeepsThePaperChosenForItsKindAndSavesAPdfWhereItSays) {
    NEED_TOOLS("pdfinfo");
    TestDb db;
    ScriptedPrompter prompts;
    ScriptedModals modals;
    FakeDesktop desktop;
    QTemporaryDir settings;
    // The settings file goes into a temporary folder, so the kept papers checked at the end start
    // empty; it is reset at the end of the test, before the folder is deleted.
    print::setSettingsFile(settings.filePath("velmora.conf"));
    issuedUnits(db.conn(), 3, "CK20240601-007");

    QString offeredFolder, offeredName;
    // The steps run in order for each modal dialog. The preview opens on A4 because nothing is
    // kept yet. setCurrentIndex does not emit activated, so it is emitted by hand as a user's
    // choice would be. Saving opens the file dialog, handled by the next step, before the preview
    // is rejected.
    modals.steps.push_back([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "打印预览");
        auto* paper = d.findChild<QComboBox*>("cmbPaper");
        ASSERT_NE(paper, nullptr);
        EXPECT_EQ(paper->currentText(), "A4");
        paper->setCurrentIndex(1);
        emit paper->activated(1);
        EXPECT_EQ(paper->currentText(), "241×140 mm 连续纸");
        d.findChild<QAction*>("actSavePdf")->trigger();
        d.reject();
    });
    // Return in the name field accepts the name as offered.
    modals.steps.push_back([&](QDialog& d) {
        auto& f = dynamic_cast<QFileDialog&>(d);
        offeredFolder = f.directory().absolutePath();
        auto* name = f.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        offeredName = name->text();
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
    });
    print::PreviewPrinting preview;
    // Unit 1 is the first unit issuedUnits added.
    preview.run(print::deliveryNoteJob(print::readDeliveryNote(db.conn(), 1)), nullptr);

    EXPECT_EQ(offeredFolder, QDir(desktop.folder.path()).absolutePath());
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // The offered name is the kind, then the bill, then today's date in yyyy-MM-dd form, then
    // ".pdf".
    EXPECT_EQ(offeredName, "出库单-CK20240601-007-" + today + ".pdf");
    const QString saved = QDir(desktop.folder.path()).filePath(offeredName);
    ASSERT_TRUE(QFile::exists(saved)) << prompts.texts().join("\n").toStdString();
    // The saved file uses the continuous paper chosen in the preview, not A4.
    EXPECT_EQ(pdfPageSize(saved), "683 x 397");
    EXPECT_EQ(prompts.texts(), QStringList{"已保存为 PDF 文件：" + saved});
    // Kept for the next delivery note on this desk, not for a sale slip.
    EXPECT_EQ(print::keptPaper("bill"), print::Paper::Continuous);
    EXPECT_EQ(print::keptPaper("sale"), print::Paper::A4);
    print::setSettingsFile({});
}
