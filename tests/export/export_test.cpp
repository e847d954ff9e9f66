/*
 * Tests the export of lists to a spreadsheet by running it against a RecordingSheet, which logs
 * each call and keeps every cell written. The title goes to row 1, column 4, headers to row 3, and
 * one record per row from row 4. The Goods fixture builds a test database with one supplier, one
 * category and a given number of units, then opens a hwgl list whose supplier and category names
 * come from two lookup data sets. Further tests cover nulls, pending edits, new rows, a sheet that
 * cannot start, a failure part way, cancelling through the progress callback, and exportRows over
 * rows held in memory.
 */
#include "data/dataset.h"
#include "db/dates.h"
#include "export/exporter.h"
#include "support/recording_sheet.h"
#include "support/scripted.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using exporting::Layout;
using testing_support::ScriptedPrompter;
using testing_support::TestDb;

namespace {

// A goods list as the goods window holds it: units with the supplier and
// category names looked up.
struct Goods {
    TestDb db;
    // Lookup sources for the list's jhname and type_name fields; they are opened in the
    // constructor before the list itself is opened.
    data::DataSet suppliers{db.conn()};
    data::DataSet categories{db.conn()};
    data::DataSet list{db.conn()};

    // With the default of zero units the list opens empty; unit i gets barcode i padded to six
    // digits and remark 备注i, so unit 3 has 000003 and 备注3.
    explicit Goods(int units = 0) {
        db.conn().exec("insert into jhdw (dwmc) values (?)", {"华强电子"});
        db.conn().exec("insert into cktype (type_name) values (?)", {"笔记本"});
        // The inserts share one transaction, which keeps the 1200-unit fixture of the cancel test
        // to a single commit.
        db::Transaction t(db.conn());
        for (int i = 1; i <= units; ++i)
            addUnit(QStringLiteral("%1").arg(i, 6, 10, QChar('0')), QStringLiteral("备注%1").arg(i));
        t.commit();
        suppliers.setSql("select * from jhdw");
        categories.setSql("select * from cktype");
        suppliers.open();
        categories.open();
        list.setSql("select * from hwgl order by hwid");
        list.setTable("hwgl", "hwid");
        // Every unit has jhid 1 and type_id 1, so these lookups give 华强电子 and 笔记本 on each row.
        list.addLookupField("jhname", "jhid", &suppliers, "jhid", "dwmc");
        list.addLookupField("type_name", "type_id", &categories, "type_id", "type_name");
        list.open();
    }
    // Each unit is stocked in (入) as model XH-001 on 2024-03-05, with the fixed supplier and
    // category.
    void addUnit(const QString& txm, const QString& remark) {
        db.conn().exec("insert into hwgl (txm, if_in, hwmc, jhid, type_id, rkrq, remark) values (?, ?, ?, 1, 1, ?, ?)",
                       {txm, "入", "XH-001", QDate(2024, 3, 5), remark});
    }
    // Reads the database directly, not through the list, so a test sees only what was actually
    // stored.
    QString storedRemark(int hwid) {
        return db.conn().scalar("select remark from hwgl where hwid = ?", {hwid}).toString();
    }
};

} // namespace

TEST(ExportWalk, CellsRowByRowLeftToRightOnTheSheetThenReleased) {
    Goods g(3);
    RecordingSheet sheet;
    EXPECT_TRUE(exporting::exportList(g.list, exporting::goodsListLayout(), sheet));

    EXPECT_EQ(sheet.calls.last(), "release");
    // The title cell is the first write after the sheet is opened, before any header.
    EXPECT_EQ(sheet.calls.indexOf("firstSheet") + 1, sheet.calls.indexOf("cell 1,4"));
    ASSERT_FALSE(sheet.order.empty());
    EXPECT_TRUE(std::is_sorted(sheet.order.begin(), sheet.order.end())); // constant-memory writers need this
    EXPECT_EQ(std::adjacent_find(sheet.order.begin(), sheet.order.end()), sheet.order.end()); // each cell once
}

// Every header and every field of each layout, with one record whose values
// are all different, so a swapped or misspelt field shows.
TEST(ExportWalk, EveryCellOfEachLayout) {
    // One row in each source table, each field distinct, so a column taken from the wrong field
    // shows up as a mismatch.
    TestDb db;
    db.conn().exec("insert into jhdw (dwmc) values (?)", {"华强电子"});
    db.conn().exec("insert into cktype (type_name) values (?)", {"笔记本"});
    db.conn().exec("insert into hwgl (txm, if_in, hwmc, jhid, type_id, rkrq, ckrq, khmc, khtel, khaddress, remark) "
                   "values (?, ?, ?, 1, 1, ?, ?, ?, ?, ?, ?)",
                   {"0069001", "出", "XH-007", QDate(2024, 1, 2), QDateTime(QDate(2024, 2, 3), QTime(14, 5, 6)),
                    "王小明", "010-6234", "北京市海淀区", "加内存"});
    db.conn().exec("insert into mcxs (gjrq, xsdd, khxm, xhms, czxt, cxrj, cxp, cxy, tel, shrq, gcs, khaddress, finish, "
                   "ts, bz) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {QDate(2024, 4, 1), "国美中关村店", "李雷", "14寸轻薄本", "Windows 11", "杀毒软件", "鼠标", "张三",
                    "13800000001", QDate(2024, 4, 3), "赵工", "朝阳区一号", "完工", 2, "加急"});
    db.conn().exec("insert into jxs (mc, linker, mobile, tel, addr, dq, bz, type) values (?, ?, ?, ?, ?, ?, ?, ?)",
                   {"恒达科技", "陈经理", "13900000002", "0755-8888", "深圳南山", "华南", "老客户", "jx"});
    db.conn().exec("insert into jxs (mc, linker, mobile, tel, addr, dq, bz, type) values (?, ?, ?, ?, ?, ?, ?, ?)",
                   {"苏宁新街口店", "周店长", "13700000003", "025-6666", "南京鼓楼", "华东", "周末促销", "mc"});
    // The history row points at hwid 1, the only unit inserted above.
    db.conn().exec("insert into hwll (hwid, czsj, op_code, op_name, gzz, cz, hwmc, txm, pjh, khmc, if_in, nr) "
                   "values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {QDateTime(QDate(2024, 2, 3), QTime(14, 5, 6)), "zs01", "张三", "前台一号", "出库", "XH-007",
                    "0069001", "PJ-8", "王小明", "出", "出库日期：2024-02-03"});

    data::DataSet suppliers(db.conn()), categories(db.conn());
    suppliers.setSql("select * from jhdw");
    categories.setSql("select * from cktype");
    suppliers.open();
    categories.open();

    struct Case {
        const Layout& layout;
        QString sql;
        QString title;
        QStringList headers;
        QStringList values;
    };
    const Case cases[] = {
        {exporting::goodsListLayout(),
         "select * from hwgl",
         "仓库查询统计",
         {"序号", "条形码", "出入库", "货物名称", "进货单位", "货物类别", "入库日期", "出库日期", "客户名称",
          "客户电话", "客户地址", "备注"},
         {"1", "0069001", "出", "XH-007", "华强电子", "笔记本", db::dates::toDisplay(QDate(2024, 1, 2)),
          db::dates::toDisplay(QDateTime(QDate(2024, 2, 3), QTime(14, 5, 6))), "王小明", "010-6234", "北京市海淀区",
          "加内存"}},
        {exporting::storeSalesLayout(),
         "select * from mcxs",
         "买场销售查询统计",
         {"购机日期", "销售买场", "客户姓名", "型号描述", "操作系统", "促销软件", "促销品", "促销员", "联系方式",
          "送货日期", "工程师", "客户地址", "是否完工", "套数", "备注"},
         {db::dates::toDisplay(QDate(2024, 4, 1)), "国美中关村店", "李雷", "14寸轻薄本", "Windows 11", "杀毒软件",
          "鼠标", "张三", "13800000001", db::dates::toDisplay(QDate(2024, 4, 3)), "赵工", "朝阳区一号", "完工", "2",
          "加急"}},
        {exporting::dealerListLayout(),
         "select * from jxs where type <> 'mc'",
         "经销商信息",
         {"名称", "联系人", "手机", "电话", "地址", "地区", "备注"},
         {"恒达科技", "陈经理", "13900000002", "0755-8888", "深圳南山", "华南", "老客户"}},
        {exporting::storeListLayout(),
         "select * from jxs where type = 'mc'",
         "卖场信息",
         {"名称", "联系人", "手机", "电话", "地址", "地区", "备注"},
         {"苏宁新街口店", "周店长", "13700000003", "025-6666", "南京鼓楼", "华东", "周末促销"}},
        {exporting::unitHistoryLayout(),
         "select czsj, op_code || ' ' || op_name as czy, gzz, cz, hwid, hwmc, txm, pjh, khmc, nr from hwll",
         "货物履历",
         {"时间", "操作员", "工作站", "操作", "序号", "货物型号", "条形码", "票据号", "客户名称", "内容"},
         {db::dates::toDisplay(QDateTime(QDate(2024, 2, 3), QTime(14, 5, 6))), "zs01 张三", "前台一号", "出库", "1",
          "XH-007", "0069001", "PJ-8", "王小明", "出库日期：2024-02-03"}},
    };
    // Every case opens a fresh list with both lookups attached, even where its layout shows no
    // supplier or category.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        data::DataSet list(db.conn());
        list.setSql(c.sql);
        list.addLookupField("jhname", "jhid", &suppliers, "jhid", "dwmc");
        list.addLookupField("type_name", "type_id", &categories, "type_id", "type_name");
        list.open();
        RecordingSheet sheet;
        // The result is not checked here; only the cells written are compared.
        exporting::exportList(list, c.layout, sheet);

        EXPECT_EQ(c.layout.title, c.title);
        EXPECT_EQ(sheet.text(1, 4), c.title);
        QStringList headers, values;
        // Headers come from row 3 and values from row 4, over exactly as many columns as the case
        // names.
        for (int col = 1; col <= int(c.headers.size()); ++col) {
            headers << sheet.text(3, col);
            values << sheet.text(4, col);
        }
        EXPECT_EQ(headers, c.headers);
        EXPECT_EQ(values, c.values);
        // Nothing else: the title alone in row 1, row 2 empty, no column past the last.
        EXPECT_EQ(sheet.cells.size(), 1 + 2 * c.headers.size());
        // One record, so rows 1, 3 and 4 are all there is.
        EXPECT_EQ(sheet.lastRow(), 4);
    }
}

// An empty list still gets the title and headers and is still released: 13 cells in all, the last
// header being 备注 in column 12.
TEST(ExportWalk, EmptyListGivesTitleAndHeadersOnly) {
    Goods g;
    RecordingSheet sheet;
    exporting::exportList(g.list, exporting::goodsListLayout(), sheet);
    EXPECT_EQ(sheet.lastRow(), 3);
    EXPECT_EQ(sheet.cells.size(), 1 + 12);
    EXPECT_EQ(sheet.text(1, 4), "仓库查询统计");
    EXPECT_EQ(sheet.text(3, 12), "备注");
    EXPECT_EQ(sheet.calls.last(), "release");
    EXPECT_EQ(g.list.count(), 0);
}

// Five units land in rows 4 through 8, column 1 counting 1 to 5 and column 2 holding barcodes
// 000001 to 000005.
TEST(ExportWalk, RecordsFillRowsFourToNPlusThreeInListOrder) {
    Goods g(5);
    RecordingSheet sheet;
    exporting::exportList(g.list, exporting::goodsListLayout(), sheet);
    EXPECT_EQ(sheet.lastRow(), 5 + 3);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(sheet.text(i + 3, 1), QString::number(i));
        EXPECT_EQ(sheet.text(i + 3, 2), QStringLiteral("%1").arg(i, 6, 10, QChar('0')));
    }
}

TEST(ExportWalk, NullFieldGivesEmptyCellAndTheRestOfTheRowIsWritten) {
    Goods g;
    // Inserted behind the list with no barcode, supplier or dates, so the list must be reopened to
    // include it.
    g.db.conn().exec("insert into hwgl (if_in, hwmc, remark) values (?, ?, ?)", {"入", "XH-002", "待检"});
    g.list.open();
    RecordingSheet sheet;
    exporting::exportList(g.list, exporting::goodsListLayout(), sheet);
    // The barcode cell holds a null value rather than an empty string; text() still reads it as
    // empty.
    EXPECT_TRUE(sheet.cells.value({4, 2}).isNull()); // txm
    EXPECT_EQ(sheet.text(4, 5), "");                 // no supplier to look up
    EXPECT_EQ(sheet.text(4, 8), "");                 // ckrq
    EXPECT_EQ(sheet.text(4, 4), "XH-002");
    EXPECT_EQ(sheet.text(4, 12), "待检");
}

TEST(ExportWalk, ReadsEveryRowWithoutMovingTheCurrentRow) {
    Goods g(4);
    g.list.setCurrentRow(2);
    std::vector<int> seen;
    // Connected only after setCurrentRow(2), so that move is not counted.
    QObject::connect(&g.list, &data::DataSet::currentRowChanged, [&](int r) { seen.push_back(r); });
    RecordingSheet sheet;
    exporting::exportList(g.list, exporting::goodsListLayout(), sheet);
    // Nothing a window does on a row change happens: the rows are read by index.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(g.list.currentRow(), 2);
    EXPECT_EQ(sheet.lastRow(), 4 + 3);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(sheet.text(i + 3, 1), QString::number(i));
}

// Row index 1 is the second unit, hwid 2, which the sheet writes in row 1 + 4 = 5.
TEST(ExportWalk, PendingEditIsStoredAndExported) {
    Goods g(3);
    g.list.setCurrentRow(1);
    g.list.setValue("remark", "已改");
    RecordingSheet sheet;
    exporting::exportList(g.list, exporting::goodsListLayout(), sheet);
    EXPECT_EQ(g.storedRemark(2), "已改");
    EXPECT_EQ(sheet.text(5, 12), "已改");
    // The export ends the edit but puts the current row back where it was.
    EXPECT_FALSE(g.list.isEditing());
    EXPECT_EQ(g.list.currentRow(), 1);
}

// Runs twice. The untouched appended row is dropped, leaving 2 rows and last sheet row 5. The row
// filled by afterInsert is stored as a third unit, giving last row 6 with 入 in column 3.
TEST(ExportWalk, UntouchedNewRowIsDroppedButAPresetOneIsStored) {
    for (const bool preset : {false, true}) {
        SCOPED_TRACE(preset ? "preset" : "untouched");
        Goods g(2);
        if (preset)
            g.list.afterInsert = [](data::DataSet& l) { l.setValue("if_in", "入"); };
        g.list.append();
        RecordingSheet sheet;
        exporting::exportList(g.list, exporting::goodsListLayout(), sheet);
        const int rows = preset ? 3 : 2;
        EXPECT_EQ(g.list.count(), rows);
        EXPECT_EQ(g.db.conn().scalar("select count(*) from hwgl").toInt(), rows);
        EXPECT_EQ(sheet.lastRow(), rows + 3);
        if (preset)
            EXPECT_EQ(sheet.text(6, 3), "入");
    }
}

TEST(ExportWalk, CannotStartShowsTheErrorBoxWritesNothingAndLeavesTheListAlone) {
    Goods g(3);
    g.list.setCurrentRow(2);
    g.list.setValue("remark", "未存");
    // Constructed before the export so the error box it raises is captured here.
    ScriptedPrompter prompter;
    RecordingSheet sheet;
    sheet.cannotStart = true;
    exporting::exportList(g.list, exporting::goodsListLayout(), sheet);

    // Only the connect attempt is recorded: no sheet is opened and no cell is written.
    EXPECT_EQ(sheet.calls, QStringList{"connect"});
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::Error);
    EXPECT_EQ(prompter.shown[0].text, "Excel 不能运行，请检查！");
    EXPECT_EQ(g.list.currentRow(), 2);
    EXPECT_TRUE(g.list.isEditing()); // the pending edit is neither stored nor dropped
    // Current row 2 is hwid 3, whose stored remark is still the fixture's, since the edit was
    // never stored.
    EXPECT_EQ(g.storedRemark(3), "备注3");
}

TEST(ExportWalk, LaterFailureEndsTheExportWhereItWas) {
    Goods g(4);
    RecordingSheet sheet;
    // Rows 4 and 5 hold the first two records, so writing row 6 throws and nothing is released.
    sheet.failAtRow = 6; // the third record
    EXPECT_THROW(exporting::exportList(g.list, exporting::goodsListLayout(), sheet), exporting::SpreadsheetError);
    // Zero is where the list stood after opening, and the export left it there.
    EXPECT_EQ(g.list.currentRow(), 0); // the list never moved
    EXPECT_FALSE(sheet.calls.contains("release"));
    EXPECT_EQ(sheet.lastRow(), 5);
}

TEST(ExportWalk, CancelDiscardsTheSheetAndLeavesTheCurrentRow) {
    Goods g(1200);
    g.list.setCurrentRow(700);
    RecordingSheet sheet;
    std::vector<int> reports;
    // Progress is reported after every 500 records with the full count of 1200. Returning false
    // once n reaches 1000 stops the export, so only 500 and 1000 are reported and the sheet is
    // discarded.
    const bool done = exporting::exportList(g.list, exporting::goodsListLayout(), sheet, [&](int n, int total) {
        EXPECT_EQ(total, 1200);
        reports.push_back(n);
        return n < 1000;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(reports, (std::vector<int>{500, 1000}));
    EXPECT_EQ(sheet.calls.last(), "discard");
    EXPECT_FALSE(sheet.calls.contains("release"));
    EXPECT_EQ(g.list.currentRow(), 700);
}

// Rows a window holds in memory (the stock summary's): the same frame and
// sheet, each field by name, numbers staying numbers.
TEST(ExportRows, TitleHeadersAndEveryRowInOrder) {
    ScriptedPrompter prompts;
    // Three rows of model, name and stock; the middle row has no model or name and a stock of
    // zero.
    const std::vector<std::vector<db::Value>> rows = {{"X1", "ThinkPad X1", 3}, {{}, {}, 0}, {"合计", {}, 3}};
    // A Rows value is a row count plus a getter by row index and field name. Fields other than xh,
    // mc and zk give a null value.
    const exporting::Rows held{int(rows.size()), [&](int r, const QString& field) {
                                   const int c = field == "xh" ? 0 : field == "mc" ? 1 : field == "zk" ? 2 : -1;
                                   return c < 0 ? db::Value() : rows[r][c];
                               }};
    RecordingSheet sheet;
    exporting::exportRows(held, exporting::stockSummaryLayout(), sheet);

    EXPECT_EQ(sheet.calls.last(), "release");
    EXPECT_TRUE(std::is_sorted(sheet.order.begin(), sheet.order.end()));
    EXPECT_EQ(sheet.text(1, 4), "库存汇总");
    EXPECT_EQ(sheet.text(3, 1), "货物型号");
    EXPECT_EQ(sheet.text(3, 7), "卖场销售");
    EXPECT_EQ(sheet.text(4, 1), "X1");
    // The stock field lands in column 4 as the number itself, not as text.
    EXPECT_EQ(sheet.cells.value({4, 4}), db::Value(3));
    EXPECT_EQ(sheet.cells.value({5, 4}), db::Value(0)); // a 0 is a 0, not a gap
    EXPECT_EQ(sheet.text(6, 1), "合计");
    EXPECT_EQ(sheet.lastRow(), 6);

    // The same rows against a sheet that cannot start, which should end the same way as the list
    // export in that case.
    RecordingSheet closed;
    closed.cannotStart = true;
    exporting::exportRows(held, exporting::stockSummaryLayout(), closed);
    EXPECT_EQ(closed.calls, QStringList{"connect"});
    EXPECT_EQ(prompts.texts(), QStringList{"Excel 不能运行，请检查！"});
}
