// The 库存汇总 window driven as a user drives it: its choices typed and
// chosen from the keyboard, its columns clicked, a model selected, and what
// it exports and saves.
#include "db/dates.h"
#include "reports/fixture.h"
#include "reports/kchz.h"
#include "reports/summarymodel.h"
#include "support/desktop.h"
#include "support/faces.h"
#include "support/screen.h"
#include "support/scripted.h"
#include "support/testdb.h"
#include "support/zipread.h"
#include "ui/screenfont.h"

#include <QAbstractItemModelTester>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QTableView>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using testing_support::Screen;
using testing_support::ScriptedModals;
using testing_support::ScriptedPrompter;
using testing_support::TestDb;

namespace {

// The grid's lines as shown, cells joined by "|"; the figures of the period
// only (the day of the last count has a test of its own).
QStringList shown(QTableView* grid) {
    QStringList out;
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < reports::SummaryModel::LastCounted; ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join('|');
    }
    return out;
}

// The rows the grid shows, the totals row left to the footer.
QList<int> hiddenRows(QTableView* grid) {
    QList<int> out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->isRowHidden(r))
            out << r;
    return out;
}

// A date typed whole into its box key by key, as the box shows dates, then Enter.
void typeDate(QDateEdit* box, const QDate& d) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, d.toString(box->displayFormat()));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(box->date(), d);
}

// A choice taken with the arrow keys, as a clerk does.
void choose(QComboBox* box, const QString& text) {
    box->setFocus();
    const int target = box->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    QApplication::processEvents();
}

struct Window : Screen<TkchzFrm> {
    using Screen::Screen;
    QTableView* grid() { return get<QTableView>("DBGrid1"); }
    QChart* chart() { return get<QChartView>("chtKchz")->chart(); }
    void march() {
        typeDate(get<QDateEdit>("dtpStart"), QDate(2024, 3, 1));
        typeDate(get<QDateEdit>("dtpEnd"), QDate(2024, 3, 31));
    }
    void selectRow(int row) {
        grid()->selectRow(row);
        QApplication::processEvents();
    }
    // The bars: model labels from the top down, with their values.
    QStringList bars() {
        QStringList out;
        const auto series = chart()->series();
        auto* bars = series.size() == 1 ? qobject_cast<QHorizontalBarSeries*>(series[0]) : nullptr;
        if (!bars)
            return {"no bar chart"};
        const QStringList labels = qobject_cast<QBarCategoryAxis*>(chart()->axes(Qt::Vertical).value(0))->categories();
        for (int i = int(labels.size()) - 1; i >= 0; --i)
            out << QStringLiteral("%1 %2").arg(labels[i]).arg(bars->barSets()[0]->at(i));
        return out;
    }
    // The lines: each series' name and the sum of its points.
    QStringList lineSums() {
        QStringList out;
        for (QAbstractSeries* s : chart()->series()) {
            auto* line = qobject_cast<QLineSeries*>(s);
            if (!line)
                return {"no line chart"};
            qreal sum = 0;
            for (const QPointF& p : line->points())
                sum += p.y();
            out << QStringLiteral("%1 %2").arg(line->name()).arg(sum);
        }
        return out;
    }
};

const QStringList kMarchLines = {
    "X1|ThinkPad X1 Carbon 第十二代|笔记本|3|4|1|1",
    "|||1|1|0|1",
    "P27|27 英寸显示器|显示器|1|0|0|0",
    "X1-PRO|X1 专业版|笔记本|1|1|0|0",
    "ZZ9|||1|2|1|0",
    "T14|ThinkPad T14|笔记本|0|1|0|0",
    "合计|||7|9|2|2",
};

// ZZ9 is stored in two letter cases; which one a line shows is the engine's choice.
QStringList upperCodes(QStringList lines) {
    for (QString& l : lines) {
        const int bar = int(l.indexOf('|'));
        l = l.left(bar).toUpper() + l.mid(bar);
    }
    return lines;
}

} // namespace

VELMORA_ON_EACH_ENGINE(SummaryWindow);

TEST_P(SummaryWindow, OpensOnThisMonthWithMostInStockFirstAndTheTotalsLast) {
    TestDb db;
    ScriptedPrompter prompts;
    auto& c = db.conn();
    c.exec("insert into hwxh (xh, type_name, mc) values ('A7', '台式机', '启天 A7 商用台式机')");
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    const QDateTime lastMonth = today.addMonths(-1);
    reports_test::addUnits(c, {{"A7", "入", 1, lastMonth, {}, 0},
                               {"A7", "出", 1, today, today, 0},
                               {"B9", "入", 1, today, {}, 0},
                               {"B9", "入", 1, today, {}, 0}});
    Window s(c);

    const QDate first(today.date().year(), today.date().month(), 1);
    EXPECT_EQ(s.get<QDateEdit>("dtpStart")->date(), first);
    EXPECT_EQ(s.get<QDateEdit>("dtpEnd")->date(), first.addMonths(1).addDays(-1));
    EXPECT_EQ(s.get<QComboBox>("cmbType")->currentText(), "全部");
    EXPECT_EQ(shown(s.grid()), (QStringList{"B9|||2|2|0|0", "A7|启天 A7 商用台式机|台式机|1|1|1|0", "合计|||3|3|1|0"}));
    EXPECT_EQ(s.bars(), (QStringList{"B9 2", "A7 1"}));
    EXPECT_TRUE(prompts.shown.empty()) << prompts.last().toStdString();
}

TEST_P(SummaryWindow, DatesTypedAndNarrowingChosenFromTheKeyboard) {
    TestDb db;
    reports_test::addGoods(db.conn());
    Window s(db.conn());
    s.march();
    EXPECT_EQ(upperCodes(shown(s.grid())), kMarchLines);

    // The category of the models, its name trimmed as the goods query takes it.
    choose(s.get<QComboBox>("cmbType"), "笔记本");
    EXPECT_EQ(shown(s.grid()),
              (QStringList{"X1|ThinkPad X1 Carbon 第十二代|笔记本|3|4|1|1", "X1-PRO|X1 专业版|笔记本|1|1|0|0",
                           "T14|ThinkPad T14|笔记本|0|1|0|0", "合计|||4|6|1|1"}));
    // Both suppliers of that name; the chart follows the list.
    choose(s.get<QComboBox>("cmbJhname"), "华联电脑");
    EXPECT_EQ(shown(s.grid()), (QStringList{"X1|ThinkPad X1 Carbon 第十二代|笔记本|2|3|1|1",
                                            "T14|ThinkPad T14|笔记本|0|1|0|0", "合计|||2|4|1|1"}));
    EXPECT_EQ(s.bars(), (QStringList{"X1 2", "T14 0"}));
    EXPECT_EQ(hiddenRows(s.grid()), QList<int>{2});

    choose(s.get<QComboBox>("cmbType"), "全部");
    choose(s.get<QComboBox>("cmbJhname"), "全部");
    typeDate(s.get<QDateEdit>("dtpStart"), QDate(2024, 3, 5));
    typeDate(s.get<QDateEdit>("dtpEnd"), QDate(2024, 3, 6));
    EXPECT_EQ(upperCodes(shown(s.grid())).last(), "合计|||7|1|1|1");
}

TEST_P(SummaryWindow, AClickedColumnSortsTheModelsAndTheTotalsStayLast) {
    TestDb db;
    reports_test::addGoods(db.conn());
    Window s(db.conn());
    s.march();
    QHeaderView* header = s.grid()->horizontalHeader();
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        QApplication::processEvents();
    };
    const auto column = [&](int c) {
        QStringList out;
        for (const QString& l : upperCodes(shown(s.grid())))
            out << l.split('|')[c];
        return out;
    };
    click(reports::SummaryModel::Xh);
    EXPECT_EQ(column(0), (QStringList{"", "P27", "T14", "X1", "X1-PRO", "ZZ9", "合计"}));
    click(reports::SummaryModel::Xh);
    EXPECT_EQ(column(0), (QStringList{"ZZ9", "X1-PRO", "X1", "T14", "P27", "", "合计"}));
    // A count runs from the largest at the first click.
    click(reports::SummaryModel::Received);
    EXPECT_EQ(column(4), (QStringList{"4", "2", "1", "1", "1", "0", "9"}));
    click(reports::SummaryModel::Received);
    EXPECT_EQ(column(4), (QStringList{"0", "1", "1", "1", "2", "4", "9"}));
    EXPECT_EQ(hiddenRows(s.grid()), QList<int>{6});
}

TEST_P(SummaryWindow, ASelectedModelShowsItsDaysAndTheTotalsRowTheStock) {
    TestDb db;
    reports_test::addGoods(db.conn());
    Window s(db.conn());
    s.march();
    ASSERT_EQ(s.bars().size(), 6);

    s.selectRow(0); // X1
    EXPECT_EQ(s.chart()->title(), "X1 ThinkPad X1 Carbon 第十二代 每日出入库");
    EXPECT_EQ(s.lineSums(), (QStringList{"入库 4", "经销出库 1", "卖场销售 1"}));
    const auto points = qobject_cast<QLineSeries*>(s.chart()->series()[0])->points();
    EXPECT_EQ(points.size(), 31); // every day of March, those without movement at 0

    // A refresh keeps the model selected; a column click too.
    s.press("btnRefresh");
    EXPECT_EQ(s.lineSums(), (QStringList{"入库 4", "经销出库 1", "卖场销售 1"}));
    s.selectRow(1); // the units without a code
    EXPECT_EQ(s.lineSums(), (QStringList{"入库 1", "经销出库 0", "卖场销售 1"}));

    // The totals stay in sight under the list; clicked, they bring the stock back.
    auto* totals = s.get<QTableView>("grdTotals");
    EXPECT_TRUE(s.grid()->isRowHidden(6));
    EXPECT_EQ(totals->model()->rowCount(), 1);
    EXPECT_EQ(totals->model()->index(0, 0).data().toString(), "合计");
    QTest::mouseClick(totals->viewport(), Qt::LeftButton, {},
                      totals->visualRect(totals->model()->index(0, 3)).center());
    QApplication::processEvents();
    EXPECT_EQ(s.bars().size(), 6);
}

TEST_P(SummaryWindow, RefreshReadsWhatAnotherDeskHasDoneMeanwhile) {
    TestDb db;
    reports_test::addGoods(db.conn());
    Window s(db.conn());
    s.march();
    auto other = db.openAnother();
    reports_test::addUnits(*other, {{"P27", "入", 2, reports_test::at(3, 20), {}, 0}});
    {
        // A write of many units, as the program makes it: with their stock counts.
        units::stockcounts::SetWrite counted(*other, "hwmc = 'X1-PRO'", {});
        other->exec("update hwgl set if_in = '出', ckrq = ? where " + counted.where(), {reports_test::at(3, 21)});
        counted.done();
    }

    EXPECT_EQ(upperCodes(shown(s.grid())).last(), "合计|||7|9|2|2"); // as read
    s.press("btnRefresh");
    EXPECT_EQ(upperCodes(shown(s.grid())),
              (QStringList{"X1|ThinkPad X1 Carbon 第十二代|笔记本|3|4|1|1", "P27|27 英寸显示器|显示器|2|1|0|0",
                           "|||1|1|0|1", "ZZ9|||1|2|1|0", "T14|ThinkPad T14|笔记本|0|1|0|0",
                           "X1-PRO|X1 专业版|笔记本|0|1|1|0", "合计|||7|10|3|2"}));
}

TEST(SummaryWindowFiles, ExcelWritesTheListAsShownWithItsTotals) {
    TestDb db;
    ScriptedPrompter prompts;
    testing_support::FakeDesktop desktop;
    reports_test::addGoods(db.conn());
    Window s(db.conn());
    s.march();
    s.press("BitBtn2");

    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_TRUE(QFileInfo(desktop.last()).fileName().startsWith("Velmora软件库存汇总"));
    const QMap<QString, QString> cells = sheetCells(desktop.last());
    EXPECT_EQ(cells.value("D1"), "库存汇总");
    QStringList headers;
    for (const char* ref : {"A3", "B3", "C3", "D3", "E3", "F3", "G3", "H3"})
        headers << cells.value(ref);
    EXPECT_EQ(headers, (QStringList{"货物型号", "名称", "类别", "在库", "入库", "经销出库", "卖场销售", "上次盘点"}));
    QStringList rows;
    for (int r = 4; r <= 10; ++r) {
        QStringList row;
        for (const QChar col : QStringLiteral("ABCDEFG"))
            row << cells.value(col + QString::number(r));
        rows << row.join('|');
    }
    EXPECT_EQ(upperCodes(rows), kMarchLines);
    EXPECT_FALSE(cells.contains("A11"));
    // Under the title, what the figures are of: the period and the narrowing.
    const QString march =
        "日期：" + db::dates::toDisplay(QDate(2024, 3, 1)) + " 至 " + db::dates::toDisplay(QDate(2024, 3, 31));
    EXPECT_EQ(cells.value("D2"), march + "　类别：全部　进货单位：全部");

    choose(s.get<QComboBox>("cmbType"), "笔记本");
    choose(s.get<QComboBox>("cmbJhname"), "华联电脑");
    s.press("BitBtn2");
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(sheetCells(desktop.last()).value("D2"), march + "　类别：笔记本　进货单位：华联电脑");
    EXPECT_TRUE(prompts.shown.empty()) << prompts.last().toStdString();
}

TEST(SummaryWindowFiles, TheChartIsSavedAsAPictureWhereTheUserSays) {
    TestDb db;
    ScriptedPrompter prompts;
    ScriptedModals modals;
    testing_support::FakeDesktop desktop;
    reports_test::addGoods(db.conn());
    Window s(db.conn());
    s.march();
    const auto answer = [&](const QString& file) {
        modals.steps.push_back([file, &desktop](QDialog& d) {
            auto& dialog = dynamic_cast<QFileDialog&>(d);
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            // Offered beside the workbooks, named after the report.
            const QFileInfo offered(dialog.selectedFiles().value(0));
            EXPECT_EQ(offered.absolutePath(), QFileInfo(desktop.folder.path()).absoluteFilePath());
            EXPECT_TRUE(offered.fileName().startsWith("库存汇总")) << offered.fileName().toStdString();
            dialog.selectFile(file);
            d.accept(); // QFileDialog::accept, as the dialog's own button does
        });
    };

    const QString file = db.dir() + "/库存图表";
    answer(file);
    s.press("btnSaveChart");
    const QImage picture(file + ".png");
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 300);
    EXPECT_TRUE(prompts.shown.empty()) << prompts.last().toStdString();

    // Given up: nothing written, nothing said.
    modals.steps.push_back([](QDialog& d) { d.reject(); });
    s.press("btnSaveChart");
    EXPECT_EQ(QDir(db.dir()).entryList({"*.png"}).size(), 1);
    EXPECT_TRUE(prompts.shown.empty());

    // A place that cannot take the file is told, with the file named.
    // (A "folder" that is a file: refused even to root, which may write anywhere else.)
    const QString notAFolder = QDir(db.dir()).filePath("说明.txt");
    QFile(notAFolder).open(QIODevice::WriteOnly);
    answer(notAFolder + "/库存图表.png");
    s.press("btnSaveChart");
    EXPECT_EQ(prompts.texts(),
              QStringList{"图表不能保存到 " + notAFolder + "/库存图表.png，请检查文件夹是否存在、能否写入！"});
    EXPECT_EQ(modals.count, 3);
}

TEST(SummaryWindowFiles, TheLargestTwentyModelsGetBars) {
    TestDb db;
    auto& c = db.conn();
    db::Transaction t(c);
    for (int m = 1; m <= 25; ++m)
        for (int u = 0; u < m; ++u)
            reports_test::addUnits(c, {{qPrintable(QStringLiteral("M%1").arg(m, 2, 10, QChar('0'))),
                                        "入",
                                        1,
                                        QDateTime(QDate::currentDate(), QTime(0, 0)),
                                        {},
                                        0}});
    t.commit();
    Window s(c);
    const QStringList bars = s.bars();
    ASSERT_EQ(bars.size(), 20);
    EXPECT_EQ(bars.first(), "M25 25");
    EXPECT_EQ(bars.last(), "M06 6");
    EXPECT_EQ(s.chart()->title(), "在库最多的 20 个型号（共 25 个）");
    EXPECT_EQ(shown(s.grid()).size(), 26);
}

// The chart's texts follow the application's font into the screens' face,
// its theme's fonts included (they name no family of their own).
TEST(SummaryWindowFiles, TheChartDrawsItsChineseInTheScreensFace) {
    if (!QFontDatabase::families().contains(ui::kScreenFamily))
        GTEST_SKIP() << "Noto Sans CJK SC is not installed (Debian fonts-noto-cjk)";
    testing_support::ApplicationFontKept kept;
    ui::useScreenFont();
    TestDb db;
    ScriptedPrompter prompts;
    reports_test::addGoods(db.conn());
    Window s(db.conn());
    s.march();
    const QStringList sc{QString::fromLatin1(ui::kScreenFamily)};
    const auto inScreensFace = [&](const char* which) {
        SCOPED_TRACE(which);
        QChart* chart = s.chart();
        EXPECT_EQ(testing_support::hanFaces(chart->titleFont()), sc);
        EXPECT_EQ(testing_support::hanFaces(chart->legend()->font()), sc);
        for (QAbstractAxis* axis : chart->axes())
            EXPECT_EQ(testing_support::hanFaces(axis->labelsFont()), sc);
        for (QAbstractSeries* series : chart->series()) {
            if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
                EXPECT_EQ(testing_support::hanFaces(bars->barSets().value(0)->labelFont()), sc);
            }
        }
    };
    inScreensFace("the stock of every model");
    s.selectRow(0);
    inScreensFace("a model's days");
}

// Twenty models, each code on the chart whole at the size the window has on a
// desk of 1366x768, in the program's font (its lines are taller than most):
// drawn, not cut to "…". The picture saved is the chart as shown.
TEST(SummaryWindowFiles, TheChartNamesEveryModelItShows) {
    testing_support::ApplicationFontKept kept;
    ui::useScreenFont();
    TestDb db;
    ScriptedPrompter prompts;
    auto& c = db.conn();
    QStringList codes;
    db::Transaction t(c);
    for (int m = 1; m <= 24; ++m) {
        codes << QStringLiteral("LX-%1").arg(2400 + m * 7);
        for (int u = 0; u < m; ++u)
            reports_test::addUnits(
                c, {{qPrintable(codes.last()), "入", 1, QDateTime(QDate::currentDate(), QTime(0, 0)), {}, 0}});
    }
    t.commit();
    TkchzFrm w(c);
    w.resize(1220, 600);
    w.show();
    QApplication::processEvents();
    auto* view = w.findChild<QChartView*>("chtKchz");
    QStringList drawn;
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            drawn << text->toPlainText();
    for (int m = 5; m <= 24; ++m)
        EXPECT_TRUE(drawn.contains(codes[m - 1]))
            << codes[m - 1].toStdString() << " among " << drawn.join(' ').toStdString();
}

TEST(SummaryModel, HoldsToTheModelContractWhileSortedAndRefilled) {
    TestDb db;
    reports_test::addGoods(db.conn());
    reports::SummaryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const reports::SummaryQuery march{{}, {}, {QDate(2024, 3, 1), QDate(2024, 3, 31)}};
    model.setSummary(reports::stockSummary(db.conn(), march));
    const QPersistentModelIndex t14 = model.index(5, 0);
    const QPersistentModelIndex totals = model.index(6, 3);
    model.sort(reports::SummaryModel::Xh, Qt::AscendingOrder);
    // A selection survives a sort: its line moved, the totals did not.
    EXPECT_EQ(t14.row(), 2);
    EXPECT_EQ(totals.row(), 6);
    EXPECT_EQ(model.data(totals).toLongLong(), 7);
    model.setSummary({});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.value(0, "xh").toString(), "合计");
    EXPECT_EQ(model.value(0, "zk").toInt(), 0);
}
