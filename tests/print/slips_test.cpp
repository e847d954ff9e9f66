// The delivery note of a bill and the slip of a store sale, printed to PDF and
// read back: what they hold, the bill's bar code scanned from 300 dpi, the
// Chinese face embedded, a long bill over several pages.
#include "data/session.h"
#include "pdf.h"
#include "print/slips.h"
#include "queries/goodscriteria.h"
#include "support/goods.h"
#include "support/screen.h"

#include <QDate>
#include <QDir>

using namespace testing_support;

namespace {

// Both the bill-number query and the scanned bar code must come back as exactly this text; the
// 60-unit tests issue all their units under it too.
const QString kBill = "CK20240601-007";

// PdfPrinting registers itself as the printer and points the settings file into its temporary
// folder, and its destructor clears both, so each Warehouse starts with no kept paper.
struct Warehouse {
    TestDb db;
    ScriptedPrompter prompts;
    PdfPrinting printing;

    // The dwxx row supplies the note's letterhead and phone, the jxs row the customer's phone and
    // address, and the two hwxh rows the model names printed on each line.
    Warehouse() {
        auto& c = db.conn();
        c.exec("insert into dwxx (dwmc, address, tel) values ('杭州维摩拉电子有限公司', '杭州市西湖区文三路 398 号', "
               "'0571-88776655')");
        c.exec("insert into jxs (mc, tel, addr, dq, type) values ('杭州华联电脑', '0571-86012345', "
               "'杭州市拱墅区湖墅南路 88 号', '杭州', 'jx')");
        c.exec("insert into hwxh (xh, type_name, mc) values ('TP-E14', '笔记本', 'ThinkPad E14 笔记本电脑'), "
               "('HP-800G9', '台式机', '惠普 EliteDesk 800 G9')");
    }
    // A unit issued under a bill to a customer on a day.
    qint64 issue(const QString& model, const QString& txm, const QString& bill, const QString& customer,
                 const QDate& day, const QString& remark = {}) {
        // The unit is added as "出" and then given its bill, customer, day and phone; an empty bill
        // is stored as null rather than as an empty text, and the test of a unit without a bill
        // depends on that.
        const qint64 id = addUnit(db.conn(), model, remark, "出", txm);
        db.conn().exec("update hwgl set pjh = ?, khmc = ?, ckrq = ?, khtel = '13800000000' where hwid = ?",
                       {bill.isEmpty() ? db::Value() : db::Value(bill), customer, day, id});
        return id;
    }
};

} // namespace

VELMORA_ON_EACH_ENGINE(DeliveryNote);

// The note for the first unit lists the units that share both its bill number and its customer.
// Issue days 6-1 and 6-3 give the range "2024-06-01 至 2024-06-03", and the three matching units
// give "共 3 台".
TEST_P(DeliveryNote, HoldsEveryUnitOfTheBillForItsCustomerAndItsBarCodeScansAsTheBill) {
    // NEED_TOOLS skips the whole test as soon as any named tool is not found on the path, so it
    // comes before any setup.
    NEED_TOOLS("pdftotext", "pdftoppm", "pdffonts", "zbarimg");
    Warehouse w;
    const qint64 first = w.issue("TP-E14", "PF3KX1A7", kBill, "杭州华联电脑", QDate(2024, 6, 1), "随机附送鼠标");
    w.issue("HP-800G9", "CN2419B0K2", kBill, "杭州华联电脑", QDate(2024, 6, 3));
    w.issue("TP-E14", "PF3KX1B9", kBill, "杭州华联电脑", QDate(2024, 6, 1));
    // The same bill number for another customer, another bill, a unit in stock: not on this note.
    w.issue("TP-E14", "PF3KXOTHER", kBill, "宁波银泰数码", QDate(2024, 6, 1));
    // This unit has the same customer but a different bill number.
    w.issue("TP-E14", "PF3KXBILL8", "CK20240601-008", "杭州华联电脑", QDate(2024, 6, 1));
    // This unit is still in stock, with no bill and no customer.
    addUnit(w.db.conn(), "TP-E14", {}, "入", "PF3KXSTOCK");
    // The operator's name set here is the "张三" expected on the note.
    data::session::setOperator("zs01", "张三");

    // PdfPrinting::run writes the job to a numbered file, so this one print must leave exactly one
    // file.
    print::printDeliveryNote(w.db.conn(), first, nullptr);
    ASSERT_EQ(w.printing.files.size(), 1);
    const QString pdf = w.printing.last();
    const QString text = pdfText(pdf);
    // holds passes both texts through asRead, so dropped spaces and glyph-equal code points in the
    // PDF do not fail the match.
    for (const char* expected :
         {"杭州维摩拉电子有限公司", "0571-88776655", "出库单", "CK20240601-007", "杭州华联电脑", "0571-86012345",
          "湖墅南路", "PF3KX1A7", "CN2419B0K2", "PF3KX1B9", "ThinkPad E14", "随机附送鼠标", "共 3 台", "张三",
          "2024-06-01 至 2024-06-03", "发货人：", "收货人：", "日期：", "第 1 页，共 1 页"})
        EXPECT_TRUE(holds(text, QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    for (const char* absent : {"PF3KXOTHER", "PF3KXBILL8", "PF3KXSTOCK"})
        EXPECT_FALSE(holds(text, absent)) << absent;
    // Only the start of the job name is fixed: the kind, then the bill number, then a dash.
    EXPECT_TRUE(w.printing.names.back().startsWith("出库单-CK20240601-007-")) << w.printing.names.back().toStdString();

    // zbarimg reports "type:data", so a Code 128 symbol carrying the bill reads
    // "CODE-128:CK20240601-007".
    const QString code = scanned(pdf);
    EXPECT_EQ(code, "CODE-128:" + kBill);
    // What the scanner types into 货物查询's 票据号 finds the bill's units.
    queries::GoodsQuery q;
    // Taking the text after the first colon yields the bill number just as a scanner would type
    // it.
    q.bill = code.section(':', 1);
    const data::Criteria found = queries::goodsCriteria(q);
    auto st = w.db.conn().prepare(queries::goodsListSql(found));
    st->bindAll(found.params());
    // The column is looked up by name, so the test does not depend on where txm sits in the list's
    // select.
    int txm = 0;
    while (txm < st->columnCount() && st->columnName(txm) != "txm")
        ++txm;
    QStringList codes;
    while (st->step())
        codes << st->value(txm).toString();
    // The query matches on bill number alone, so it also finds the other customer's unit that the
    // note leaves out, with the units in the order they were issued.
    EXPECT_EQ(codes, (QStringList{"PF3KX1A7", "CN2419B0K2", "PF3KX1B9", "PF3KXOTHER"}));
    const QString fonts = run("pdffonts", {pdf});
    EXPECT_TRUE(fonts.contains("NotoSansCJK")) << fonts.toStdString();
    // The first two lines of pdffonts output are its header; every remaining font row must carry "
    // yes ".
    for (const QString& line : fonts.split('\n').mid(2))
        if (!line.trimmed().isEmpty())
            EXPECT_TRUE(line.contains(" yes ")) << "not embedded: " << line.toStdString();
}

TEST_P(DeliveryNote, AUnitWithoutABillNumberIsANoteOfThatUnitAlone) {
    NEED_TOOLS("pdftotext", "pdftoppm", "zbarimg");
    Warehouse w;
    // With no bill number, only this unit is printed, even though a second unit shares its
    // customer, its day and its null bill.
    const qint64 alone = w.issue("HP-800G9", "CN2419B0K2", {}, "杭州华联电脑", QDate(2024, 6, 3));
    w.issue("HP-800G9", "CN2419B0K3", {}, "杭州华联电脑", QDate(2024, 6, 3));
    print::printDeliveryNote(w.db.conn(), alone, nullptr);
    const QString text = pdfText(w.printing.last());
    EXPECT_TRUE(holds(text, "CN2419B0K2"));
    EXPECT_FALSE(holds(text, "CN2419B0K3"));
    EXPECT_TRUE(holds(text, "共 1 台"));
    // No bar code is printed; scanned returns empty both when zbarimg reads nothing and when no
    // page image was produced.
    EXPECT_EQ(scanned(w.printing.last()), ""); // no number, no bar code
    // Without a bill, the job name carries "序号" followed by the unit's id instead.
    EXPECT_TRUE(w.printing.names.back().startsWith(QString("出库单-序号%1-").arg(alone)));
}

TEST_P(DeliveryNote, ALongBillRepeatsTheTableHeaderAndCountsItsPagesOnEachPaper) {
    NEED_TOOLS("pdftotext", "pdfinfo");
    const struct {
        print::Paper paper;
        const char* size;
    } papers[] = {{print::Paper::A4, "595 x 842"}, {print::Paper::Continuous, "683 x 397"}};
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.size);
        // A fresh Warehouse for each paper gives a new database and a new settings file, so the
        // first paper's units and kept paper do not carry over.
        Warehouse w;
        qint64 first = 0;
        for (int i = 1; i <= 60; ++i) {
            // Every third unit (i = 3, 6, …) is the second model. The codes run from PF60U001 to
            // PF60U060, zero-padded to three digits.
            const qint64 id = w.issue(i % 3 ? "TP-E14" : "HP-800G9", QString("PF60U%1").arg(i, 3, 10, QChar('0')),
                                      kBill, "杭州华联电脑", QDate(2024, 6, 1));
            first = first ? first : id;
        }
        // The paper kept for kind "bill" is what printDeliveryNote lays the note out on.
        print::keepPaper("bill", paper.paper);
        print::printDeliveryNote(w.db.conn(), first, nullptr);
        const QString pdf = w.printing.last();
        EXPECT_EQ(pdfPageSize(pdf), paper.size);
        const int pages = pdfPages(pdf);
        EXPECT_GE(pages, 2);
        QString all;
        // Pages are counted from 1 here, because page 0 asks pdftotext for the whole file.
        for (int p = 1; p <= pages; ++p) {
            const QString page = pdfText(pdf, p);
            EXPECT_TRUE(holds(page, "条形码")) << "page " << p;
            EXPECT_TRUE(holds(page, QString("第 %1 页，共 %2 页").arg(p).arg(pages))) << "page " << p;
            all += page;
        }
        // Each code must appear exactly once across all pages, so no row is lost or repeated at a
        // page break.
        for (int i = 1; i <= 60; ++i)
            EXPECT_EQ(all.count(QString("PF60U%1").arg(i, 3, 10, QChar('0'))), 1) << i;
        EXPECT_TRUE(holds(pdfText(pdf, pages), "共 60 台"));
        // The second page's table is marked as continued.
        EXPECT_TRUE(holds(pdfText(pdf, 2), "（续）"));
    }
}

VELMORA_ON_EACH_ENGINE(SaleSlip);

TEST_P(SaleSlip, HoldsTheSaleItsCustomerAndItsUnits) {
    NEED_TOOLS("pdftotext");
    Warehouse w;
    auto& c = w.db.conn();
    c.exec("insert into mcxs (gjrq, xsdd, khxm, tel, khaddress, cxrj, cxp, shrq, cxy, czxt, gcs, bz, finish, ts) "
           "values ('2024-06-08 00:00:00', '国美文三路店', '王丽', '13967112233', '杭州市西湖区学院路 77 号', "
           "'金山毒霸', '无线鼠标', '2024-06-09 00:00:00', '李娜', 'Windows 11 家庭版', '赵工', '周六上午送货', "
           "'否', 2)");
    // max(mcid) is the id of the row just inserted, since the table holds no other sale.
    const qint64 sale = c.scalar("select max(mcid) from mcxs").toInt();
    addUnit(c, "TP-E14", {}, "出", "PF3KXSALE1", sale);
    addUnit(c, "HP-800G9", {}, "出", "CN2419SALE2", sale);
    // This unit belongs to the next sale id, which has no row, and must stay off this slip.
    addUnit(c, "HP-800G9", {}, "出", "CN2419OTHER", sale + 1);
    print::printSaleSlip(c, sale, nullptr);
    const QString text = pdfText(w.printing.last());
    for (const char* expected : {"卖场销售单", "杭州维摩拉电子有限公司", "国美文三路店", "王丽", "13967112233",
                                 "学院路 77 号", "2024-06-08", "2024-06-09", "Windows 11 家庭版", "金山毒霸",
                                 "无线鼠标", "李娜", "赵工", "周六上午送货", "PF3KXSALE1", "CN2419SALE2", "共 2 台"})
        EXPECT_TRUE(holds(text, QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(holds(text, "CN2419OTHER"));
    EXPECT_TRUE(w.printing.names.back().startsWith(QString("销售单-%1-").arg(sale)));
}

// A plain TEST, so it runs only once, not once per parameter.
TEST(PrintToPdf, AStoppedPrintLeavesNoFileBehind) {
    NEED_TOOLS("pdfinfo");
    Warehouse w;
    qint64 first = 0;
    for (int i = 1; i <= 60; ++i) {
        const qint64 id =
            w.issue("TP-E14", QString("PF60U%1").arg(i, 3, 10, QChar('0')), kBill, "杭州华联电脑", QDate(2024, 6, 1));
        first = first ? first : id;
    }
    // The job is built directly rather than sent through PdfPrinting, so nothing is added to its
    // file list.
    const print::Job job = print::deliveryNoteJob(print::readDeliveryNote(w.db.conn(), first));
    const QString file = w.printing.dir.filePath("stopped.pdf");
    int seen = 0;
    // The callback returns false to stop: done = 1 returns true and done = 2 returns false, so
    // seen ends at 2, proving no page is reported after the stop.
    EXPECT_FALSE(print::writePdf(job, file, [&](int done, int total) {
        seen = done;
        EXPECT_GT(total, 2);
        return done < 2;
    }));
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(QFile::exists(file));
}
