#include "data/dataset.h"
#include "db/dates.h"
#include "export/exporter.h"
#include "export/xlsxsheet.h"
#include "support/desktop.h"
#include "support/scripted.h"
#include "support/testdb.h"
#include "support/zipread.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using testing_support::ScriptedPrompter;
using testing_support::TestDb;

using testing_support::FakeDesktop;

namespace {

struct Cell {
    QString type;  // the t attribute: "inlineStr" for text, "" for a number
    QString value; // the text, or the number as written
    int style = 0;
};

// The cells of the first sheet by reference ("D1"), and the number format of each style.
struct ReadBack {
    QMap<QString, Cell> cells;
    QStringList styleFormats; // by style index; "" for the general format

    explicit ReadBack(const QString& file) {
        QXmlStreamReader sheet(readZipMember(file, "xl/worksheets/sheet1.xml"));
        QString ref;
        while (!sheet.atEnd()) {
            sheet.readNext();
            if (!sheet.isStartElement())
                continue;
            if (sheet.name() == u"c") {
                ref = sheet.attributes().value("r").toString();
                cells[ref] = {sheet.attributes().value("t").toString(), {}, sheet.attributes().value("s").toInt()};
            } else if (sheet.name() == u"v" || sheet.name() == u"t") {
                cells[ref].value = sheet.readElementText();
            }
        }
        QMap<int, QString> numFmts;
        QXmlStreamReader styles(readZipMember(file, "xl/styles.xml"));
        bool inXfs = false;
        while (!styles.atEnd()) {
            styles.readNext();
            if (styles.isEndElement() && styles.name() == u"cellXfs")
                inXfs = false;
            if (!styles.isStartElement())
                continue;
            if (styles.name() == u"numFmt")
                numFmts[styles.attributes().value("numFmtId").toInt()] =
                    styles.attributes().value("formatCode").toString();
            else if (styles.name() == u"cellXfs")
                inXfs = true;
            else if (inXfs && styles.name() == u"xf")
                styleFormats << numFmts.value(styles.attributes().value("numFmtId").toInt());
        }
    }
    QString format(const QString& ref) const { return styleFormats.value(cells.value(ref).style); }
};

int openFiles() { return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()); }

struct Goods {
    TestDb db;
    data::DataSet list{db.conn()};
    void open() {
        list.setSql("select * from hwgl order by hwid");
        list.setTable("hwgl", "hwid");
        list.open();
    }
};

} // namespace

TEST(XlsxExport, WritesARealWorkbookAndOpensIt) {
    FakeDesktop desktop;
    Goods g;
    g.db.conn().exec(
        "insert into hwgl (txm, if_in, hwmc, rkrq, ckrq, khtel) values (?, ?, ?, ?, ?, ?)",
        {"0012345", "出", "XH-001", QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 6), QTime(9, 30)), "01062345678"});
    g.open();
    exporting::exportToSpreadsheet(nullptr, g.list, exporting::goodsListLayout());

    ASSERT_EQ(desktop.opened.size(), 1);
    const QFileInfo file(desktop.opened[0]);
    EXPECT_EQ(file.absolutePath(), QFileInfo(desktop.folder.path()).absoluteFilePath());
    EXPECT_TRUE(file.fileName().startsWith("Velmora软件仓库查询统计")) << file.fileName().toStdString();
    EXPECT_EQ(file.suffix(), "xlsx");

    const ReadBack x(file.filePath());
    EXPECT_EQ(x.cells.value("D1").value, "仓库查询统计");
    EXPECT_EQ(x.cells.value("A3").value, "序号");
    EXPECT_EQ(x.cells.value("L3").value, "备注");
    // Numbers as numbers, codes as text with their leading zeros.
    EXPECT_EQ(x.cells.value("A4").type, "");
    EXPECT_EQ(x.cells.value("A4").value, "1");
    EXPECT_EQ(x.cells.value("B4").type, "inlineStr");
    EXPECT_EQ(x.cells.value("B4").value, "0012345");
    EXPECT_EQ(x.cells.value("J4").value, "01062345678");
    // Dates as day numbers in the short date format, the time only when there is one.
    const QString fmt = db::dates::shortDateFormat();
    EXPECT_EQ(x.cells.value("G4").value.toDouble(), 45356.0); // 2024-03-05
    EXPECT_EQ(x.format("G4"), exporting::excelDateFormat(fmt, false));
    EXPECT_DOUBLE_EQ(x.cells.value("H4").value.toDouble(), 45357.0 + 9.5 / 24);
    EXPECT_EQ(x.format("H4"), exporting::excelDateFormat(fmt, true));
    // Nothing in row 2, nothing below the record, nothing for empty fields.
    for (const QString& ref : x.cells.keys()) {
        const int row = ref.mid(ref.indexOf(QRegularExpression("[0-9]"))).toInt();
        EXPECT_TRUE(row == 1 || row == 3 || row == 4) << ref.toStdString();
    }
    EXPECT_FALSE(x.cells.contains("I4")); // khmc is null
}

TEST(XlsxExport, EachExportGetsAFileOfItsOwn) {
    FakeDesktop desktop;
    Goods g;
    g.open();
    exporting::exportToSpreadsheet(nullptr, g.list, exporting::dealerListLayout());
    exporting::exportToSpreadsheet(nullptr, g.list, exporting::dealerListLayout());
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_NE(desktop.opened[0], desktop.opened[1]);
    EXPECT_EQ(desktop.files().size(), 2);
    EXPECT_EQ(ReadBack(desktop.opened[1]).cells.value("G3").value, "备注");
}

// A desk where nothing opens the workbook (none registered, or the one
// registered does not start): the work is kept in a file, and the error box
// names it, so the list can be opened later or elsewhere.
TEST(XlsxExport, WhereNothingOpensTheWorkbookItIsKeptAndTheErrorBoxNamesIt) {
    struct Case {
        const char* desk;
        bool canOpen, opens;
    } const cases[] = {{"no application for .xlsx", false, true}, {"the opener fails", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desk);
        FakeDesktop desktop;
        desktop.canOpen = c.canOpen;
        desktop.opens = c.opens;
        ScriptedPrompter prompter;
        Goods g;
        g.db.conn().exec("insert into hwgl (hwmc, remark) values (?, ?)", {"XH-001", "第一批"});
        g.open();
        exporting::exportToSpreadsheet(nullptr, g.list, exporting::goodsListLayout());

        ASSERT_EQ(desktop.files().size(), 1);
        const QString file = QDir(desktop.folder.path()).absoluteFilePath(desktop.files()[0]);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::Error);
        EXPECT_EQ(prompter.shown[0].text, "Excel 不能运行，请检查！\n工作簿已保存在：" + file);
        EXPECT_TRUE(desktop.opened.isEmpty());
        const ReadBack x(file); // the whole workbook, as a shown one would be
        EXPECT_EQ(x.cells.value("D1").value, "仓库查询统计");
        EXPECT_EQ(x.cells.value("D4").value, "XH-001");
        EXPECT_EQ(x.cells.value("L4").value, "第一批");
        EXPECT_EQ(g.list.currentRow(), 0);
    }
}

TEST(XlsxExport, CancelledLargeExportLeavesNoFile) {
    FakeDesktop desktop;
    Goods g;
    {
        db::Transaction t(g.db.conn());
        for (int i = 0; i < exporting::kProgressThreshold + 100; ++i)
            g.db.conn().exec("insert into hwgl (hwmc) values (?)", {"XH-001"});
        t.commit();
    }
    g.open();
    g.list.waitForKeys(); // a paged list reads its keys on a connection that then closes
    const int filesBefore = openFiles();
    bool sawDialog = false;
    // Runs inside the progress dialog's event processing.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) {
                sawDialog = true;
                d->cancel();
            }
    });
    exporting::exportToSpreadsheet(nullptr, g.list, exporting::goodsListLayout());
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(desktop.files().isEmpty());
    EXPECT_EQ(openFiles(), filesBefore); // nor an open row buffer
    EXPECT_EQ(g.list.currentRow(), 0);
}

TEST(XlsxExport, ShortDateFormatsBecomeSpreadsheetFormats) {
    const struct {
        const char* qt;
        const char* excel;
    } cases[] = {
        {"yyyy/M/d", "yyyy/m/d"},
        {"M/d/yyyy", "m/d/yyyy"},
        {"dd.MM.yyyy", "dd\".\"mm\".\"yyyy"},
        {"yyyy'年'M'月'd'日'", "yyyy\"年\"m\"月\"d\"日\""},
        {"yyyy-MM-dd", "yyyy-mm-dd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exporting::excelDateFormat(c.qt, false), c.excel) << c.qt;
    EXPECT_EQ(exporting::excelDateFormat("yyyy/M/d", true), "yyyy/m/d hh:mm:ss");
}

TEST(XlsxExport, AFolderThatCannotTakeTheFileIsReported) {
    FakeDesktop desktop;
    QFile blocker(desktop.folder.filePath("no-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    exporting::desktop().folder = [&] { return blocker.fileName(); }; // a file, not a folder
    Goods g;
    g.open();
    EXPECT_THROW(exporting::exportToSpreadsheet(nullptr, g.list, exporting::storeListLayout()),
                 exporting::SpreadsheetError);
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// Each column is as wide as its header and its widest value, within 8 to 60
// characters; a Chinese character counts as two.
TEST(XlsxExport, ColumnsFitTheirHeaderAndWidestValue) {
    FakeDesktop desktop;
    Goods g;
    const QDateTime issued(QDate(2024, 12, 28), QTime(9, 30));
    g.db.conn().exec("insert into hwgl (txm, if_in, hwmc, rkrq, ckrq, khmc, remark) values (?, ?, ?, ?, ?, ?, ?)",
                     {QString(34, '7'), "出", "笔记本电脑型号甲乙丙丁", QDate(2024, 12, 28), issued, "杭州经销商A",
                      QString(200, 'x')});
    g.db.conn().exec("insert into hwgl (hwmc) values ('XH-1')");
    g.open();
    exporting::exportToSpreadsheet(nullptr, g.list, exporting::goodsListLayout());
    ASSERT_EQ(desktop.opened.size(), 1);

    QMap<int, double> widths; // by column number
    QXmlStreamReader sheet(readZipMember(desktop.opened[0], "xl/worksheets/sheet1.xml"));
    while (!sheet.atEnd())
        if (sheet.readNext() == QXmlStreamReader::StartElement && sheet.name() == u"col")
            for (int c = sheet.attributes().value("min").toInt(); c <= sheet.attributes().value("max").toInt(); ++c)
                widths[c] = sheet.attributes().value("width").toDouble();
    const int date = int(db::dates::toDisplay(QDate(2024, 12, 28)).size());
    const struct {
        int col;
        int chars;
    } cases[] = {
        {1, 8},                     // 序号: a short header, small numbers
        {2, 34},                    // 条形码: the code
        {3, 8},                     // 出入库: the header, 6
        {4, 22},                    // 货物名称: eleven Chinese characters
        {5, 8},                     // 进货单位: the header alone (no such field here)
        {7, std::max(8, date)},     // 入库日期
        {8, std::max(8, date + 9)}, // 出库日期, with the time of day
        {9, 11},                    // 客户名称: five Chinese characters and a letter
        {12, 40},                   // 备注: 200 characters, cut to the widest allowed
    };
    for (const auto& c : cases)
        // The file holds the width in characters plus the cell's margin (5 pixels of 7).
        EXPECT_EQ(int(widths.value(c.col)), c.chars) << "column " << c.col << " width " << widths.value(c.col);
}

namespace {

// The attributes of each element of an XML member, by element name (the last
// one of that name wins).
QMap<QString, QXmlStreamAttributes> elements(const QString& file, const QString& member) {
    QMap<QString, QXmlStreamAttributes> out;
    QXmlStreamReader xml(readZipMember(file, member));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            out[xml.name().toString()] = xml.attributes();
    return out;
}

// The defined names of the workbook: name -> formula.
QMap<QString, QString> definedNames(const QString& file) {
    QMap<QString, QString> out;
    QXmlStreamReader xml(readZipMember(file, "xl/workbook.xml"));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"definedName") {
            const QString name = xml.attributes().value("name").toString();
            out[name] = xml.readElementText();
        }
    return out;
}

// The heights given to rows, by row number; a row without one is absent.
QMap<int, double> rowHeights(const QString& file) {
    QMap<int, double> out;
    QXmlStreamReader xml(readZipMember(file, "xl/worksheets/sheet1.xml"));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"row" &&
            xml.attributes().hasAttribute("ht"))
            out[xml.attributes().value("r").toInt()] = xml.attributes().value("ht").toDouble();
    return out;
}

// The alignment of a cell's style (wrapText, vertical), empty where it has none.
QXmlStreamAttributes alignment(const QString& file, int style) {
    QXmlStreamReader xml(readZipMember(file, "xl/styles.xml"));
    bool inXfs = false;
    int index = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"cellXfs")
            inXfs = false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"cellXfs")
            inXfs = true;
        else if (inXfs && xml.name() == u"xf")
            ++index;
        else if (inXfs && index == style && xml.name() == u"alignment")
            return xml.attributes();
    }
    return {};
}

bool wraps(const QString& file, int style) { return alignment(file, style).value("wrapText") == u"1"; }

// The text of the first element of that name in a member.
QString elementText(const QString& file, const QString& member, const QString& name) {
    QXmlStreamReader xml(readZipMember(file, member));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name)
            return xml.readElementText();
    return {};
}

} // namespace

// A sheet a clerk can use and print: the header stays in view with a filter
// on it, every printed page repeats it and names the title and its place, the
// columns are shrunk to the page's width only as far as their characters stay
// readable (on their side when wider than a portrait page), a long remark
// wraps in its cell instead of running on across the columns and pages, and
// every cell of a row sits at its top. (tests/export/print_test.cpp prints one.)
TEST(XlsxExport, TheSheetKeepsItsHeaderInViewFiltersAndPrintsReadably) {
    const QString remark =
        QString("第二批到货，外箱有轻微破损，已与承运方确认并拍照留证；客户要求下周一前送达，").repeated(2);
    struct Case {
        const exporting::Layout& layout;
        QString lastCell; // the filter's far corner
        bool landscape;   // twelve wide goods columns; seven short dealer columns fit upright
    } const cases[] = {{exporting::goodsListLayout(), "L5", true}, {exporting::dealerListLayout(), "G5", false}};
    const QString keep = qEnvironmentVariable("VELMORA_SHOTS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.title.toStdString());
        FakeDesktop desktop;
        Goods g;
        g.db.conn().exec("insert into hwgl (hwmc, remark) values (?, ?), (?, ?)",
                         {"ThinkPad-X1", remark, "启天M430", "短备注"});
        g.db.conn().exec("insert into jxs (mc, addr, type) values (?, ?, 'jx'), (?, null, 'jx')",
                         {"杭州华联电脑有限公司", "杭州市西湖区文三路 90 号", "绍兴国美"});
        g.open();
        data::DataSet dealers(g.db.conn());
        dealers.setSql("select * from jxs");
        dealers.open();
        exporting::exportToSpreadsheet(nullptr, c.layout.title == "仓库查询统计" ? g.list : dealers, c.layout);
        ASSERT_EQ(desktop.opened.size(), 1);
        const QString file = desktop.opened[0];
        if (!keep.isEmpty()) // for looking at it in a spreadsheet
            QFile::copy(file, keep + "/" + c.layout.title + ".xlsx");

        const auto sheet = elements(file, "xl/worksheets/sheet1.xml");
        EXPECT_EQ(sheet["pane"].value("state"), u"frozen");
        EXPECT_EQ(sheet["pane"].value("ySplit"), u"3");
        EXPECT_EQ(sheet["pane"].value("topLeftCell"), u"A4");
        EXPECT_EQ(sheet["autoFilter"].value("ref").toString(), "A3:" + c.lastCell);
        // Never fitted to one page wide at any size: scaled, 75 % at the least (11 points to 8).
        EXPECT_NE(sheet["pageSetUpPr"].value("fitToPage"), u"1");
        const int scale = sheet["pageSetup"].hasAttribute("scale") ? sheet["pageSetup"].value("scale").toInt() : 100;
        EXPECT_GE(scale, 75);
        EXPECT_LE(scale, 100);
        if (!c.landscape) {
            EXPECT_EQ(scale, 100); // it fits as it is
        }
        EXPECT_EQ(sheet["pageSetup"].value("paperSize"), u"9"); // A4
        EXPECT_EQ(elementText(file, "xl/worksheets/sheet1.xml", "oddHeader"), "&C" + c.layout.title);
        EXPECT_EQ(elementText(file, "xl/worksheets/sheet1.xml", "oddFooter"), "&C第 &P 页，共 &N 页");
        EXPECT_EQ(sheet["pageSetup"].value("orientation") == u"landscape", c.landscape);
        const auto names = definedNames(file);
        EXPECT_TRUE(names.value("_xlnm.Print_Titles").endsWith("!$3:$3"))
            << names.value("_xlnm.Print_Titles").toStdString();
        EXPECT_TRUE(names.contains("_xlnm._FilterDatabase"));

        const ReadBack x(file);
        if (c.layout.title == "仓库查询统计") {
            EXPECT_EQ(x.cells.value("L4").value, remark);
            EXPECT_TRUE(wraps(file, x.cells.value("L4").style));
            EXPECT_FALSE(wraps(file, x.cells.value("L5").style)); // a short one stays as it is
            EXPECT_FALSE(wraps(file, x.cells.value("L3").style));
            // Every written cell of the wrapped row and of a plain one at the top, as the wrapped cell is.
            for (const QString& ref : x.cells.keys()) {
                if (!ref.endsWith("4") && !ref.endsWith("5"))
                    continue;
                EXPECT_EQ(alignment(file, x.cells.value(ref).style).value("vertical"), u"top") << ref.toStdString();
            }
            // Its row is as tall as its lines (a spreadsheet does not measure rows on opening).
            const auto heights = rowHeights(file);
            EXPECT_GE(heights.value(4), 3 * 15.0);
            EXPECT_FALSE(heights.contains(5));
        }
    }
}
