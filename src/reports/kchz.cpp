/*
 * A stock summary window with period and narrowing boxes above, a per-model list with a fixed
 * totals line under it, and a chart beside. refresh reads reports::stockSummary for the current
 * choices into the model and remembers them in shownQuery_. It then reselects the previously
 * selected model by key and redraws the chart. showChart draws the selected model's daily
 * movement, or the stock of every line when nothing is selected. Choice changes go through
 * refreshIfChanged, which skips the read when nothing differs from shownQuery_. The chart and
 * choicesText work from shownQuery_, so they describe the figures on screen.
 */
#include "reports/kchz.h"

#include "core/text.h"
#include "db/dates.h"
#include "export/exporter.h"
#include "export/layouts.h"
#include "export/xlsxsheet.h"
#include "reports/summarychart.h"
#include "reports/summarymodel.h"
#include "ui/forms.h"
#include "ui/guard.h"
#include "ui/placement.h"
#include "ui/prompter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

bool sameQuery(const reports::SummaryQuery& a, const reports::SummaryQuery& b) {
    // Two queries ask the same thing when category, supplier and both ends of the period match.
    // Re-entering the same date or choosing the same name again is therefore no change.
    return a.category == b.category && a.supplier == b.supplier && a.period.from == b.period.from &&
           a.period.to == b.period.to;
}

// The first choice of a narrowing box: no narrowing.
const QString kAll = QStringLiteral("全部");

// Fills a narrowing box with "全部" and the trimmed names a query returns,
// each once, in the order returned.
void fillNames(QComboBox* box, db::Connection& conn, const QString& sql) {
    // A name is remembered only when something past "全部" at index 0 is chosen. After the refill,
    // findData gives -1 for a name that has gone, and max turns that into 0, so the box falls back
    // to "全部".
    const QString chosen = box->currentIndex() > 0 ? box->currentText() : QString();
    box->clear();
    // "全部" carries no data, so narrowingOf reads an empty string for it, meaning no narrowing.
    box->addItem(kAll);
    QStringList seen;
    for (auto st = conn.prepare(sql); st->step();) {
        const QString name = core::trimmed(st->value(0).toString());
        // Names are compared after trimming, so "A " and "A" give a single item "A", and a blank
        // name gives none.
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen << name;
        box->addItem(name, name);
    }
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
}

QString narrowingOf(const QComboBox* box) { return box->currentData().toString(); }

} // namespace

TkchzFrm::TkchzFrm(db::Connection& conn, QWidget* parent) : ui::Dialog(parent), conn_(conn) {
    setObjectName(QStringLiteral("TkchzFrm"));
    setWindowTitle(QStringLiteral("库存汇总"));

    auto* criteria = new QGroupBox(this);
    dtpStart = ui::dayPicker(QStringLiteral("dtpStart"), criteria);
    dtpStart->setEnabled(true);
    dtpEnd = ui::dayPicker(QStringLiteral("dtpEnd"), criteria);
    dtpEnd->setEnabled(true);
    cmbType = new QComboBox(criteria);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->setMinimumContentsLength(10);
    cmbJhname = new QComboBox(criteria);
    cmbJhname->setObjectName(QStringLiteral("cmbJhname"));
    cmbJhname->setMinimumContentsLength(14);
    btnRefresh = ui::button(QStringLiteral("刷新 &r."), QStringLiteral("btnRefresh"), criteria);
    auto* form = new QGridLayout(criteria);
    ui::addRow(form, 0, 0, QStringLiteral("开始日期"), dtpStart);
    ui::addRow(form, 0, 2, QStringLiteral("结束日期"), dtpEnd);
    ui::addRow(form, 0, 4, QStringLiteral("类别"), cmbType);
    ui::addRow(form, 0, 6, QStringLiteral("进货单位"), cmbJhname);
    form->addWidget(btnRefresh, 0, 8);
    form->setColumnStretch(5, 1);
    form->setColumnStretch(7, 1);

    // The model must exist before makeList, which hands it to both the list and the totals line.
    model_ = new reports::SummaryModel(this);
    QWidget* list = makeList();
    chart_ = new reports::SummaryChart(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(list);
    split->addWidget(chart_);
    // The list gets three parts of spare width to the chart's two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);

    BitBtn2 = ui::button(QStringLiteral("Excel"), QStringLiteral("BitBtn2"), this);
    btnSaveChart = ui::button(QStringLiteral("保存图表 &p."), QStringLiteral("btnSaveChart"), this);
    btnClose = ui::closeButton(QStringLiteral("退出 &e."), QStringLiteral("btnClose"), this);

    auto* top = new QVBoxLayout(this);
    top->addWidget(criteria);
    top->addWidget(split, 1);
    top->addLayout(ui::rightAligned({BitBtn2, btnSaveChart, btnClose}));
    resize(1220, 660);
    split->setSizes({700, 500});
    // Modeless: the main menu stays in sight for the next command.
    ui::keepMenuInSight(this);

    connect(btnRefresh, &QPushButton::clicked, this, &TkchzFrm::btnRefreshClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TkchzFrm::BitBtn2Click);
    connect(btnSaveChart, &QPushButton::clicked, this, &TkchzFrm::btnSaveChartClick);
    connect(btnClose, &QPushButton::clicked, this, &TkchzFrm::btnCloseClick);
    // A choice from a list applies at once; a date when the user is done
    // with its box (Enter or leaving it), not at every digit typed.
    connect(cmbType, &QComboBox::activated, this, &TkchzFrm::refreshIfChanged);
    connect(cmbJhname, &QComboBox::activated, this, &TkchzFrm::refreshIfChanged);
    connect(dtpStart, &QDateEdit::editingFinished, this, &TkchzFrm::refreshIfChanged);
    connect(dtpEnd, &QDateEdit::editingFinished, this, &TkchzFrm::refreshIfChanged);
    // The selection model exists only after makeList has set the model, so this connection must
    // follow it.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ui::guard([&] { showChart(); }); });
}

// The list of models and, under it, the totals.
QWidget* TkchzFrm::makeList() {
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("库存汇总"));
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setAlternatingRowColors(true);
    // A long code or name ends in an ellipsis on its one line, as in every list.
    DBGrid1->setWordWrap(false);
    DBGrid1->setTextElideMode(Qt::ElideRight);
    // One row height serves both tables, so the totals line matches the list rows.
    const int rowHeight = fontMetrics().height() + 8;
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Most in stock first until the user clicks another column.
    DBGrid1->horizontalHeader()->setSortIndicator(reports::SummaryModel::InStock, Qt::DescendingOrder);
    DBGrid1->setSortingEnabled(true);

    // The totals stay in sight under the models, however many they are: the
    // grid leaves out its last row, which this one line shows.
    grdTotals = new QTableView(this);
    grdTotals->setObjectName(QStringLiteral("grdTotals"));
    grdTotals->setAccessibleName(QStringLiteral("合计"));
    auto* totals = new reports::TotalsRow(this);
    totals->setSourceModel(model_);
    grdTotals->setModel(totals);
    grdTotals->horizontalHeader()->hide();
    grdTotals->verticalHeader()->hide();
    grdTotals->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdTotals->verticalHeader()->setDefaultSectionSize(rowHeight);
    grdTotals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdTotals->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdTotals->setSelectionMode(QAbstractItemView::NoSelection);
    grdTotals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTotals->setFocusPolicy(Qt::NoFocus);
    // Exactly one row plus the frame above and below it, so the totals line never scrolls or
    // grows.
    grdTotals->setFixedHeight(rowHeight + 2 * grdTotals->frameWidth());
    // One width per column for both tables; the array must hold at least ColumnCount entries.
    const int widths[] = {140, 190, 90, 60, 60, 66, 66, 90};
    for (int c = 0; c < reports::SummaryModel::ColumnCount; ++c) {
        DBGrid1->setColumnWidth(c, widths[c]);
        grdTotals->setColumnWidth(c, widths[c]);
    }
    // Resizing a list column resizes the totals column. Following the list's horizontal scroll bar
    // keeps each total under its column even though the totals line has no bar of its own.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionResized, grdTotals,
            [this](int c, int, int width) { grdTotals->setColumnWidth(c, width); });
    connect(DBGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, grdTotals->horizontalScrollBar(),
            &QScrollBar::setValue);
    // The view keeps a hidden row hidden by its number through a reset.
    const auto hideTotals = [this] {
        // If the list had three rows and now has five, row 2 is still hidden after the reset. The
        // loop shows it again and hides row 4, the new last row.
        const int last = model_->rowCount() - 1;
        for (int r = 0; r < last; ++r) {
            if (DBGrid1->isRowHidden(r))
                DBGrid1->setRowHidden(r, false);
        }
        DBGrid1->setRowHidden(last, true);
    };
    connect(model_, &QAbstractItemModel::modelReset, this, hideTotals);
    // Run once here because the model has not been reset yet.
    hideTotals();
    // The totals clicked: the chart of every model again.
    connect(grdTotals, &QTableView::clicked, DBGrid1, &QTableView::clearSelection);

    auto* list = new QWidget(this);
    auto* layout = new QVBoxLayout(list);
    // No margins or spacing, so the totals line sits directly against the list.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(grdTotals);
    return list;
}

TkchzFrm::~TkchzFrm() = default;

void TkchzFrm::FormShow() {
    ui::guard([&] {
        // This month, whole.
        const QDate today = QDate::currentDate();
        // From day 1 of this month to the day before day 1 of the next, e.g. day 1 to day 30 in a
        // 30-day month.
        const QDate first(today.year(), today.month(), 1);
        dtpStart->setDate(first);
        dtpEnd->setDate(first.addMonths(1).addDays(-1));
        // The boxes are filled before the first read so that query() finds them, at "全部" the first
        // time.
        fillChoices();
        refresh();
    });
}

void TkchzFrm::fillChoices() {
    fillNames(cmbType, conn_, QStringLiteral("select type_name from cktype order by type_id"));
    fillNames(cmbJhname, conn_, QStringLiteral("select dwmc from jhdw order by jhid"));
}

reports::SummaryQuery TkchzFrm::query() const {
    return {narrowingOf(cmbType), narrowingOf(cmbJhname), {dtpStart->date(), dtpEnd->date()}};
}

std::optional<reports::ModelLine> TkchzFrm::selectedLine() const {
    // Single selection means at most one row; the line is returned by value so it outlives the
    // reset in refresh.
    const QModelIndexList rows = DBGrid1->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    if (const reports::ModelLine* l = model_->line(rows.first().row()))
        return *l;
    return std::nullopt;
}

void TkchzFrm::refresh() {
    ui::guard([&] {
        const reports::SummaryQuery q = query();
        // Taken before setSummary resets the model and its selection, and restored below by key
        // because re-sorting can move the model to another row.
        const std::optional<reports::ModelLine> selected = selectedLine();
        {
            // The chart follows once, below, not at every change of the selection.
            const QSignalBlocker quiet(DBGrid1->selectionModel());
            model_->setSummary(reports::stockSummary(conn_, q));
            shownQuery_ = q;
            // A model that no longer has a line stays unselected, so the chart falls back to every
            // model.
            DBGrid1->selectionModel()->clearSelection();
            if (selected) {
                if (const int row = model_->rowOf(selected->key); row >= 0) {
                    DBGrid1->selectionModel()->select(model_->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    DBGrid1->scrollTo(model_->index(row, 0));
                }
            }
        }
        // With the selection model's signals blocked, the view is asked to repaint the new
        // selection itself.
        DBGrid1->viewport()->update();
        showChart();
    });
}

void TkchzFrm::refreshIfChanged() {
    // A date box left as the window closes changes nothing anyone sees.
    if (!isVisible())
        return;
    // Without a shown query (never read, or the read failed) any change reads again.
    if (!shownQuery_ || !sameQuery(*shownQuery_, query()))
        refresh();
}

void TkchzFrm::btnRefreshClick() { refresh(); }

void TkchzFrm::showChart() {
    // Nothing is charted before the first successful read.
    if (!shownQuery_)
        return;
    if (const std::optional<reports::ModelLine> l = selectedLine())
        chart_->showDays(*l, reports::dailyMovement(conn_, *shownQuery_, *l), shownQuery_->period);
    else
        chart_->showStock(model_->summary().lines);
}

QString TkchzFrm::choicesText() const {
    if (!shownQuery_)
        return {};
    const reports::SummaryQuery& q = *shownQuery_;
    // An empty narrowing is written as "全部", as the boxes show it.
    const auto named = [](const QString& name) { return name.isEmpty() ? kAll : name; };
    return QStringLiteral("日期：%1 至 %2　类别：%3　进货单位：%4")
        .arg(db::dates::toDisplay(q.period.from), db::dates::toDisplay(q.period.to), named(q.category),
             named(q.supplier));
}

void TkchzFrm::BitBtn2Click() {
    ui::guard([&] {
        // The rows as the list shows them: its order, the totals last; under
        // the title what they are the figures of.
        exporting::exportRowsToSpreadsheet(
            {model_->rowCount(), [this](int row, const QString& field) { return model_->value(row, field); }},
            exporting::stockSummaryLayout(), choicesText());
    });
}

QString TkchzFrm::askPngFile() {
    // Where the workbooks go, so that a report's sheet and its picture are found together.
    const exporting::Desktop& desk = exporting::desktop();
    // folder is a callable that may be unset, in which case the home folder is used.
    const QString folder = desk.folder ? desk.folder() : QDir::homePath();
    const QString name =
        QStringLiteral("库存汇总%1.png").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QFileDialog dialog(this, QStringLiteral("保存图表"), QDir(folder).filePath(name),
                       QStringLiteral("PNG 图片 (*.png)"));
    dialog.setObjectName(QStringLiteral("dlgSaveChart"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // A cancelled dialog or no file chosen gives an empty name, which btnSaveChartClick takes as
    // giving up.
    if (ui::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void TkchzFrm::btnSaveChartClick() {
    ui::guard([&] {
        const QString file = askPngFile();
        if (file.isEmpty())
            return;
        // A failed save is reported with the path in the platform's own separators.
        if (!chart_->savePng(file))
            ui::prompter().message(QStringLiteral("图表不能保存到 %1，请检查文件夹是否存在、能否写入！")
                                       .arg(QDir::toNativeSeparators(file)));
    });
}

void TkchzFrm::btnCloseClick() { close(); }
