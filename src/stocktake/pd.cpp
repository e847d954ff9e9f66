/*
 * The stock-taking dialog, built on units::StockTake. The constructor lays out the widgets and
 * calls load(), which asks take_ for the count in progress. load() sets count_ (0 for none),
 * enables the widgets to match, and refills the recent scans, the lines grid and the list of past
 * counts. Scans and hand-typed counts are written through take_ and then shown again. The filling_
 * flag marks the code's own writes to the grid, so the itemChanged handler ignores them. Each
 * action runs its work inside ui::guard.
 */
#include "stocktake/pd.h"

#include "db/dates.h"
#include "export/exporter.h"
#include "export/layouts.h"
#include "print/job.h"
#include "stocktake/countsheet.h"
#include "ui/forms.h"
#include "ui/guard.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The grid's columns.
enum LineColumn { cModel, cName, cBooks, cCounted, cDifference, cMark, kLineColumns };

// The recent scans the list keeps.
constexpr int kRecentScans = 8;

// Makes a read-only cell, aligned right when it holds a number.
QTableWidgetItem* shown(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A table whose rows are selected whole, with fixed row heights, no row numbers and the last
// column stretched to the edge.
QTableWidget* table(const QString& name, const QString& accessible, const QStringList& headers, QWidget* parent) {
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setObjectName(name);
    t->setAccessibleName(accessible);
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// An invalid time is shown as an empty cell.
QString when(const QDateTime& t) { return t.isValid() ? db::dates::toDisplay(t) : QString(); }

} // namespace

TpdFrm::TpdFrm(db::Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn), take_(conn) {
    setObjectName(QStringLiteral("TpdFrm"));
    setWindowTitle(QStringLiteral("盘点"));

    cmbType = new QComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->addItem(QStringLiteral("全部"));
    // The categories follow type_id order after 全部 at index 0, and empty names are skipped.
    // btnNewClick reads index 0 as "no category".
    for (auto st = conn_.prepare(QStringLiteral("select type_name from cktype order by type_id")); st->step();)
        if (const QString t = st->value(0).toString(); !t.isEmpty())
            cmbType->addItem(t);
    edtBz = ui::lineEdit(QStringLiteral("edtBz"), this);
    btnNew = ui::button(QStringLiteral("新盘点"), QStringLiteral("btnNew"), this);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    auto* head = new QGridLayout;
    ui::addRow(head, 0, 0, QStringLiteral("类别"), cmbType);
    ui::addRow(head, 0, 2, QStringLiteral("备注"), edtBz);
    head->addWidget(btnNew, 0, 4);
    head->addWidget(lblCount, 1, 0, 1, 5);
    head->setColumnStretch(3, 1);

    edtScan = ui::lineEdit(QStringLiteral("edtScan"), this);
    // Codes come from a scanner or in Latin letters: no input method.
    edtScan->setAttribute(Qt::WA_InputMethodEnabled, false);
    lblScan = new QLabel(this);
    lblScan->setObjectName(QStringLiteral("lblScan"));
    // Said at once beside the box, never in a message box that would swallow the next scan.
    lblScan->setStyleSheet(QStringLiteral("color: red;"));
    btnScan = ui::button(QStringLiteral("计数"), QStringLiteral("btnScan"), this);
    // A scanner ends each code with Return: that counts it, and nothing else answers it.
    ui::returnPresses(edtScan, btnScan);
    btnUndo = ui::button(QStringLiteral("撤销 &z"), QStringLiteral("btnUndo"), this);
    lstScans = new QListWidget(this);
    lstScans->setObjectName(QStringLiteral("lstScans"));
    lstScans->setAccessibleName(QStringLiteral("最近扫描"));
    lstScans->setFocusPolicy(Qt::NoFocus);
    lstScans->setMaximumHeight(90);
    auto* scan = new QGridLayout;
    ui::addRow(scan, 0, 0, QStringLiteral("扫描"), edtScan);
    scan->addWidget(btnScan, 0, 2);
    scan->addWidget(lblScan, 0, 3);
    scan->addWidget(btnUndo, 0, 4);
    scan->addWidget(lstScans, 1, 1, 1, 4);
    scan->setColumnStretch(1, 1);
    scan->setColumnStretch(3, 1);

    dbgLines = table(QStringLiteral("dbgLines"), QStringLiteral("盘点明细"),
                     {QStringLiteral("型号"), QStringLiteral("名称"), QStringLiteral("账面"), QStringLiteral("实盘"),
                      QStringLiteral("差异"), QStringLiteral("提示")},
                     this);
    // Only the first five columns get a width; 提示 takes the rest as the stretched last section.
    int column = 0;
    for (const int width : {170, 200, 70, 70, 70})
        dbgLines->setColumnWidth(column++, width);

    cbxBlind = new QCheckBox(QStringLiteral("空白实盘（不印账面）"), this);
    cbxBlind->setObjectName(QStringLiteral("cbxBlind"));
    cbxBlind->setChecked(true);
    btnPrint = ui::button(QStringLiteral("打印盘点表"), QStringLiteral("btnPrint"), this);
    btnLabels = ui::button(QStringLiteral("打印货架标签"), QStringLiteral("btnLabels"), this);
    btnFinish = ui::button(QStringLiteral("完成盘点"), QStringLiteral("btnFinish"), this);
    btnAbandon = ui::button(QStringLiteral("作废"), QStringLiteral("btnAbandon"), this);
    btnClose = ui::button(QStringLiteral("退出 &e."), QStringLiteral("btnClose"), this);
    auto* actions = new QHBoxLayout;
    actions->addWidget(cbxBlind);
    actions->addWidget(btnPrint);
    actions->addWidget(btnLabels);
    actions->addStretch();
    actions->addWidget(btnFinish);
    actions->addWidget(btnAbandon);
    actions->addWidget(btnClose);

    dbgCounts =
        table(QStringLiteral("dbgCounts"), QStringLiteral("盘点记录"),
              {QStringLiteral("盘点号"), QStringLiteral("开始时间"), QStringLiteral("结束时间"),
               QStringLiteral("操作员"), QStringLiteral("状态"), QStringLiteral("类别"), QStringLiteral("备注")},
              this);
    // The past counts are never edited. In the lines grid, showLine keeps only the 实盘 cells
    // editable.
    dbgCounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgCounts->setMaximumHeight(150);
    btnExcel = ui::button(QStringLiteral("Excel"), QStringLiteral("btnExcel"), this);
    auto* below = new QHBoxLayout;
    below->addWidget(new QLabel(QStringLiteral("盘点记录"), this));
    below->addStretch();
    below->addWidget(btnExcel);

    auto* top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addLayout(scan);
    top->addWidget(dbgLines, 1);
    top->addLayout(actions);
    top->addLayout(below);
    top->addWidget(dbgCounts);
    ui::sizeWithinScreen(this, 1000, 700);

    connect(btnNew, &QPushButton::clicked, this, &TpdFrm::btnNewClick);
    connect(btnScan, &QPushButton::clicked, this, &TpdFrm::edtScanReturn);
    connect(btnUndo, &QPushButton::clicked, this, &TpdFrm::btnUndoClick);
    connect(btnPrint, &QPushButton::clicked, this, &TpdFrm::btnPrintClick);
    connect(btnLabels, &QPushButton::clicked, this, &TpdFrm::btnLabelsClick);
    connect(btnFinish, &QPushButton::clicked, this, &TpdFrm::btnFinishClick);
    connect(btnAbandon, &QPushButton::clicked, this, &TpdFrm::btnAbandonClick);
    connect(btnExcel, &QPushButton::clicked, this, &TpdFrm::btnExcelClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged also fires for setItem calls made by this code, which is why typed checks
    // filling_.
    connect(dbgLines, &QTableWidget::itemChanged, this, &TpdFrm::typed);

    ui::guard([&] { load(); });
    // Into the count in progress, else to the category of a new one.
    if (count_)
        edtScan->setFocus();
    else
        cmbType->setFocus();
}

TpdFrm::~TpdFrm() = default;

QString TpdFrm::scanMessage() const { return lblScan->text(); }

// Any non-empty message beeps so the operator notices it while scanning; clearing the message
// stays silent.
void TpdFrm::setMessage(const QString& text) {
    lblScan->setText(text);
    if (!text.isEmpty())
        QApplication::beep();
}

// The header widgets are enabled only when no count is open, and the scan, print, finish and
// abandon controls only when one is. So this window can never start a second count beside an open
// one.
void TpdFrm::load() {
    const std::optional<units::Count> open = take_.inProgress();
    count_ = open ? open->id : 0;
    const bool counting = count_ != 0;
    // open is dereferenced only in the counting branch, where it is known to hold a value.
    lblCount->setText(counting ? QStringLiteral("盘点 %1（%2），%3 开始，进行中")
                                     .arg(count_)
                                     .arg(open->category.isEmpty() ? QStringLiteral("全部") : open->category)
                                     .arg(when(open->started))
                               : QStringLiteral("没有进行中的盘点"));
    btnNew->setEnabled(!counting);
    cmbType->setEnabled(!counting);
    edtBz->setEnabled(!counting);
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtScan, btnScan, btnUndo, btnPrint, btnLabels, btnFinish, btnAbandon})
        w->setEnabled(counting);
    lstScans->clear();
    // Refilled from take_ rather than kept locally, at most kRecentScans entries.
    if (counting)
        for (const QString& m : take_.recentScans(count_, kRecentScans))
            lstScans->addItem(m);
    fillLines();
    fillCounts();
}

// The 实盘 cell is editable only while a count is open. A nonzero difference is painted red.
void TpdFrm::showLine(int row, const units::CountLine& l) {
    dbgLines->setItem(row, cModel, shown(l.model));
    dbgLines->setItem(row, cName, shown(l.name));
    dbgLines->setItem(row, cBooks, shown(QString::number(l.inStock), true));
    auto* counted = new QTableWidgetItem(QString::number(l.counted));
    counted->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!count_)
        counted->setFlags(counted->flags() & ~Qt::ItemIsEditable);
    dbgLines->setItem(row, cCounted, counted);
    dbgLines->setItem(row, cDifference, shown(QString::number(l.difference()), true));
    dbgLines->setItem(row, cMark, shown(l.moved ? units::kMovedMark : QString()));
    if (l.difference() != 0)
        dbgLines->item(row, cDifference)->setForeground(Qt::red);
}

// filling_ stays set while every row is rewritten, so typed ignores these writes.
void TpdFrm::fillLines() {
    filling_ = true;
    lines_ = count_ ? take_.lines(count_) : std::vector<units::CountLine>{};
    dbgLines->setRowCount(static_cast<int>(lines_.size()));
    for (int r = 0; r < static_cast<int>(lines_.size()); ++r)
        showLine(r, lines_[static_cast<size_t>(r)]);
    filling_ = false;
}

// The operator's name is shown, falling back to the code when the name is empty. Only the id
// column is right-aligned.
void TpdFrm::fillCounts() {
    const std::vector<units::Count> all = take_.counts();
    dbgCounts->setRowCount(static_cast<int>(all.size()));
    for (int r = 0; r < static_cast<int>(all.size()); ++r) {
        const units::Count& c = all[static_cast<size_t>(r)];
        const QString cells[] = {QString::number(c.id),
                                 when(c.started),
                                 when(c.finished),
                                 c.operatorName.isEmpty() ? c.operatorCode : c.operatorName,
                                 c.state,
                                 c.category.isEmpty() ? QStringLiteral("全部") : c.category,
                                 c.note};
        for (int col = 0; col < static_cast<int>(std::size(cells)); ++col)
            dbgCounts->setItem(r, col, shown(cells[col], col == 0));
    }
}

void TpdFrm::btnNewClick() {
    ui::guard([&] {
        // When a count is already open, for example one started since this window last loaded, it
        // is shown instead of starting another.
        if (take_.inProgress())
            return load();
        // Index 0 (全部) starts the count with an empty category. The note is trimmed.
        take_.start(cmbType->currentIndex() == 0 ? QString() : cmbType->currentText(), edtBz->text().trimmed());
        edtBz->clear();
        load();
    });
    edtScan->setFocus();
}

void TpdFrm::edtScanReturn() {
    ui::guard([&] {
        const QString code = edtScan->text();
        // The box is cleared before any check, so the next scan always starts empty, even after a
        // rejected code.
        edtScan->clear();
        if (!count_ || units::StockTake::folded(code).isEmpty())
            return;
        const units::ScanOutcome o = take_.scan(count_, code);
        // Closed means the count can no longer take scans. The raw code goes into the message, and
        // load() shows the current state.
        if (o.result == units::ScanResult::Closed) {
            setMessage(units::messageFor(o.result, code));
            return load();
        }
        if (o.result != units::ScanResult::Counted)
            return setMessage(units::messageFor(o.result, units::StockTake::folded(code)));
        setMessage({});
        // The newest scan goes on top, and the list is cut to kRecentScans. For example, the ninth
        // scan pushes the oldest off the bottom.
        lstScans->insertItem(0, o.model);
        while (lstScans->count() > kRecentScans)
            delete lstScans->takeItem(lstScans->count() - 1);
        // Only the line scanned changes: the rest stay as shown.
        for (int r = 0; r < static_cast<int>(lines_.size()); ++r) {
            units::CountLine& l = lines_[static_cast<size_t>(r)];
            if (l.model != o.model)
                continue;
            // The store's total replaces the figure rather than adding one locally, so the grid
            // matches take_ even when others scan the same count.
            l.counted = o.counted;
            filling_ = true;
            showLine(r, l);
            filling_ = false;
            // Moves the cursor to the scanned row so the operator sees which line changed.
            dbgLines->setCurrentCell(r, cCounted);
            break;
        }
    });
    // Focus returns to the scan box whatever happened, ready for the next scan.
    edtScan->setFocus();
}

void TpdFrm::btnUndoClick() {
    ui::guard([&] {
        if (!count_)
            return;
        // The undone model is not needed; any line may have changed, so the whole window is
        // reloaded below.
        if (const std::optional<QString> model = take_.undoLastScan(count_))
            setMessage({});
        else
            setMessage(QStringLiteral("本工作站没有可以撤销的扫描"));
        load();
    });
    edtScan->setFocus();
}

// Acts only on the operator's edits of a 实盘 cell while a count is open. The row is checked against
// lines_ before it is used.
void TpdFrm::typed(QTableWidgetItem* item) {
    if (filling_ || !count_ || item->column() != cCounted)
        return;
    ui::guard([&] {
        const int row = item->row();
        if (row < 0 || row >= static_cast<int>(lines_.size()))
            return;
        bool ok = false;
        // Only whole numbers from 0 up are accepted. For example, "-3", "2.5" and "" are rejected
        // with a message.
        const qint64 n = item->text().trimmed().toLongLong(&ok);
        if (!ok || n < 0) {
            ui::prompter().message(QStringLiteral("实盘必须是不小于 0 的整数！"));
        } else if (!take_.setCounted(count_, lines_[static_cast<size_t>(row)].model, n)) {
            ui::prompter().message(units::messageFor(units::ScanResult::Closed, {}));
        }
        // Reloads in every case. This also puts back the stored figure after rejected input.
        load();
    });
}

void TpdFrm::btnPrintClick() {
    ui::guard([&] {
        if (!count_)
            return;
        // Reads the count and its lines from take_ rather than lines_, so the sheet shows the
        // stored figures. Nothing prints if the count is gone.
        if (const std::optional<units::Count> c = take_.count(count_))
            print::printing().run(stocktake::countSheetJob(*c, take_.lines(count_), cbxBlind->isChecked()), this);
    });
}

void TpdFrm::btnLabelsClick() {
    ui::guard([&] {
        if (count_)
            print::printing().run(stocktake::shelfLabelsJob(take_.lines(count_)), this);
    });
}

void TpdFrm::btnFinishClick() {
    ui::guard([&] {
        if (!count_)
            return;
        // The confirmation quotes how many models differ and how many units will go in (gained)
        // and out (lost).
        const units::CountDifferences d = take_.differences(count_);
        if (!ui::prompter().confirm(QStringLiteral("有 %1 个型号实盘与账面不符，完成盘点将入库 %2 台（盘盈）、"
                                                   "出库 %3 台（盘亏）。确定完成盘点 %4 吗？")
                                        .arg(d.models)
                                        .arg(d.gained)
                                        .arg(d.lost)
                                        .arg(count_)))
            return;
        // Kept because load() resets count_ to 0 once the count is no longer in progress.
        const qint64 finished = count_;
        if (!take_.finish(count_))
            ui::prompter().message(units::messageFor(units::ScanResult::Closed, {}));
        load();
        // The finished count's figures stay on screen until the next count starts.
        count_ = 0;
        lines_ = take_.lines(finished);
        filling_ = true;
        dbgLines->setRowCount(static_cast<int>(lines_.size()));
        for (int r = 0; r < static_cast<int>(lines_.size()); ++r)
            showLine(r, lines_[static_cast<size_t>(r)]);
        filling_ = false;
    });
}

void TpdFrm::btnAbandonClick() {
    ui::guard([&] {
        if (!count_)
            return;
        // The prompt tells the operator that abandoning leaves the stock unchanged.
        if (!ui::prompter().confirm(QStringLiteral("作废盘点 %1 吗？库存不会改变。").arg(count_)))
            return;
        take_.abandon(count_);
        load();
    });
}

void TpdFrm::btnExcelClick() {
    ui::guard([&] {
        // The count chosen in the list, else the one shown.
        qint64 id = count_;
        // The id is taken from column 0 of the current row in the counts list, when there is one.
        if (const int row = dbgCounts->currentRow(); row >= 0 && dbgCounts->item(row, 0))
            id = dbgCounts->item(row, 0)->text().toLongLong();
        if (!id)
            return;
        const std::vector<units::CountLine> lines = take_.lines(id);
        exporting::exportRowsToSpreadsheet({static_cast<int>(lines.size()),
                                            [&lines](int row, const QString& field) -> db::Value {
                                                const units::CountLine& l = lines[static_cast<size_t>(row)];
                                                if (field == QLatin1String("hwmc"))
                                                    return l.model;
                                                if (field == QLatin1String("mc"))
                                                    return db::textOrNull(l.name);
                                                if (field == QLatin1String("zmsl"))
                                                    return l.atStart;
                                                if (field == QLatin1String("spsl"))
                                                    return l.counted;
                                                if (field == QLatin1String("jssl"))
                                                    return l.inStock;
                                                if (field == QLatin1String("cy"))
                                                    return l.difference();
                                                if (field == QLatin1String("ts"))
                                                    return db::textOrNull(l.moved ? units::kMovedMark : QString());
                                                return {};
                                            }},
                                           exporting::stockTakeLayout(), QStringLiteral("盘点 %1").arg(id));
    });
}
