/*
 * Runs the return window. A scanned bar code is looked up among the issued units through returns_;
 * the unit found is shown in read-only boxes and kept in unit_, and 退货 takes it back with the
 * reason typed. showUnit sets unit_ and the state of 退货 together, and every lookup first clears
 * both, so the button acts only on the unit on screen. Each unit returned is appended to returned_
 * and to the table in the same order, so a table row number is an index into returned_. The count
 * box and the Excel export both read returned_, which lasts only as long as the window.
 */
#include "outbound/th.h"

#include "core/text.h"
#include "db/dates.h"
#include "export/exporter.h"
#include "export/layouts.h"
#include "ui/countbox.h"
#include "ui/forms.h"
#include "ui/guard.h"
#include "ui/prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A box that shows a value of the unit found; the user reads it, never types into it.
QLineEdit* shownBox(const QString& name, QWidget* parent) {
    QLineEdit* e = ui::lineEdit(name, parent);
    e->setReadOnly(true);
    // ClickFocus keeps Tab from stopping in these boxes, while a click still lets the user select
    // and copy a value.
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

// An issue date as the screens show dates; the stored text when it is none.
QString shownDate(const db::Value& stored) {
    // Text that fromStorage cannot read, such as free text, is shown as it is rather than left
    // blank.
    const QString text = stored.toString();
    if (const auto dt = db::dates::fromStorage(text))
        return db::dates::toDisplay(*dt);
    return text;
}

} // namespace

TthFrm::TthFrm(db::Connection& conn, units::ReturnRights rights, QWidget* parent)
    : QDialog(parent), conn_(conn), rights_(rights), returns_(conn) {
    setObjectName(QStringLiteral("TthFrm"));
    setWindowTitle(QStringLiteral("退货"));

    edtTxm = ui::lineEdit(QStringLiteral("edtTxm"), this);
    // Bar codes come from a scanner or in Latin letters: no input method.
    edtTxm->setAttribute(Qt::WA_InputMethodEnabled, false);
    btnFind = ui::button(QStringLiteral("查找 &f"), QStringLiteral("btnFind"), this);
    // A scanner ends each code with Return: that looks it up, and nothing else answers it.
    ui::returnPresses(edtTxm, btnFind);
    auto* scan = new QGridLayout;
    ui::addRow(scan, 0, 0, QStringLiteral("条形码"), edtTxm);
    scan->addWidget(btnFind, 0, 2);
    scan->setColumnStretch(1, 1);

    auto* group = new QGroupBox(QStringLiteral("出库货物"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    edtHwmc = shownBox(QStringLiteral("edtHwmc"), group);
    edtUnitTxm = shownBox(QStringLiteral("edtUnitTxm"), group);
    edtPjh = shownBox(QStringLiteral("edtPjh"), group);
    edtKhmc = shownBox(QStringLiteral("edtKhmc"), group);
    edtXsdd = shownBox(QStringLiteral("edtXsdd"), group);
    edtMcid = shownBox(QStringLiteral("edtMcid"), group);
    edtCkrq = shownBox(QStringLiteral("edtCkrq"), group);
    auto* form = new QGridLayout(group);
    ui::addRow(form, 0, 0, QStringLiteral("货物型号"), edtHwmc);
    ui::addRow(form, 0, 2, QStringLiteral("条形码"), edtUnitTxm);
    ui::addRow(form, 1, 0, QStringLiteral("票据号"), edtPjh);
    ui::addRow(form, 1, 2, QStringLiteral("出库日期"), edtCkrq);
    ui::addRow(form, 2, 0, QStringLiteral("客户名称"), edtKhmc, 3);
    ui::addRow(form, 3, 0, QStringLiteral("卖场"), edtXsdd);
    ui::addRow(form, 3, 2, QStringLiteral("销售序号"), edtMcid);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    edtReason = ui::lineEdit(QStringLiteral("edtReason"), this);
    btnTh = ui::button(QStringLiteral("退货 &r"), QStringLiteral("btnTh"), this);
    // The button stays off until a unit is found; from then on showUnit turns it on and off.
    btnTh->setEnabled(false);
    btnClose = ui::button(QStringLiteral("退出 &e."), QStringLiteral("btnClose"), this);
    auto* reason = new QGridLayout;
    ui::addRow(reason, 0, 0, QStringLiteral("退货原因"), edtReason);
    reason->addWidget(btnTh, 0, 2);
    reason->addWidget(btnClose, 0, 3);
    reason->setColumnStretch(1, 1);

    // A plain table rather than a data grid, because its rows come from returned_, not from a
    // query.
    DBGrid1 = new QTableWidget(0, 5, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("退货记录"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("货物型号"), QStringLiteral("条形码"),
                                        QStringLiteral("原客户"), QStringLiteral("退货原因")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->hide();
    // Widths are set for the first four columns only; the fifth, the reason, stretches to take the
    // rest.
    int column = 0;
    for (const int width : {150, 170, 130, 300})
        DBGrid1->setColumnWidth(column++, width);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    cbxTotal = new QCheckBox(QStringLiteral("统计台数"), this);
    cbxTotal->setObjectName(QStringLiteral("cbxTotal"));
    // Counts returned_, so the total is the units returned in this window since it opened.
    new ui::CountBox(
        cbxTotal, [this] { return static_cast<int>(returned_.size()); }, QStringLiteral("统计台数"));
    BitBtn2 = ui::button(QStringLiteral("Excel"), QStringLiteral("BitBtn2"), this);
    auto* below = new QHBoxLayout;
    below->addWidget(cbxTotal);
    below->addStretch();
    below->addWidget(BitBtn2);

    auto* top = new QVBoxLayout(this);
    top->addLayout(scan);
    top->addWidget(group);
    top->addLayout(reason);
    top->addWidget(DBGrid1, 1);
    top->addLayout(below);
    ui::sizeWithinScreen(this, 1040, 600);

    connect(btnFind, &QPushButton::clicked, this, &TthFrm::btnFindClick);
    connect(btnTh, &QPushButton::clicked, this, &TthFrm::btnThClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TthFrm::BitBtn2Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    edtTxm->setFocus();
}

TthFrm::~TthFrm() = default;

// Keeps unit_ and the boxes in step; nullopt blanks every box and disables 退货.
void TthFrm::showUnit(const std::optional<units::IssuedUnit>& unit) {
    unit_ = unit;
    const auto text = [&](const char* column) { return unit ? unit->text(QString::fromLatin1(column)) : QString(); };
    edtHwmc->setText(text("hwmc"));
    edtUnitTxm->setText(text("txm"));
    edtPjh->setText(text("pjh"));
    edtKhmc->setText(text("khmc"));
    // The store and sales number are shown only for a unit sold in a store; otherwise both boxes
    // are blank, even when the unit has an mcid.
    edtXsdd->setText(unit && unit->soldInStore() ? unit->store : QString());
    edtMcid->setText(unit && unit->soldInStore() ? text("mcid") : QString());
    edtCkrq->setText(unit ? shownDate(unit->cell(QStringLiteral("ckrq"))) : QString());
    // Enter in the reason box takes the unit back, and only while one is shown.
    btnTh->setEnabled(unit.has_value());
    btnTh->setDefault(unit.has_value());
}

void TthFrm::btnFindClick() {
    QWidget* next = edtTxm;
    ui::guard([&] {
        // A scan's blanks and control characters at either end are no part of the code.
        const QString code = core::trimmed(edtTxm->text());
        // The trimmed code is written back, so the box shows exactly what was looked up.
        edtTxm->setText(code);
        // The previous unit is cleared before any check, so a failed lookup never leaves an
        // earlier unit ready to be taken back.
        showUnit(std::nullopt);
        // An empty code, such as a Return with nothing scanned, just clears the boxes and leaves
        // the cursor in the bar code box.
        if (code.isEmpty())
            return;
        if (const QString nul = core::nulRefusal(QStringLiteral("条形码"), code); !nul.isEmpty())
            return ui::prompter().message(nul);
        const std::optional<units::IssuedUnit> unit = returns_.find(code);
        if (!unit)
            return ui::prompter().message(units::notIssuedText(code));
        showUnit(unit);
        if (const auto missing = units::missingRight(*unit, rights_)) {
            // Shown, so the clerk sees whose it is; someone with the right takes it back.
            btnTh->setEnabled(false);
            btnTh->setDefault(false);
            return ui::prompter().message(units::messageFor(*missing));
        }
        // next stays edtTxm on every refusal; only a unit the user may take back moves the cursor
        // to the reason.
        next = edtReason;
    });
    ui::focusSelected(next);
}

void TthFrm::btnThClick() {
    QWidget* next = edtTxm;
    ui::guard([&] {
        if (!unit_)
            return;
        // This is a copy, because showUnit below replaces unit_ while this unit's bar code and
        // values are still needed.
        const units::IssuedUnit unit = *unit_;
        const QString reason = core::trimmed(edtReason->text());
        const units::ReturnResult result = returns_.take(unit, reason, rights_);
        // The result decides where the cursor goes: a missing or unfit reason goes to the reason
        // box, and every other outcome goes back to the bar code box.
        if (result == units::ReturnResult::MissingReason || result == units::ReturnResult::UnfitReason) {
            next = edtReason;
            return ui::prompter().message(units::messageFor(result, reason));
        }
        if (result == units::ReturnResult::Stale) {
            // Changed at another desk: what the file holds now is shown, if it is still out.
            showUnit(returns_.find(unit.text(QStringLiteral("txm"))));
            // If the re-read finds the unit no longer issued, unit_ is empty and the cursor
            // returns to the bar code box.
            if (unit_)
                next = edtReason;
            return ui::prompter().message(units::messageFor(result));
        }
        if (result != units::ReturnResult::Returned)
            return ui::prompter().message(units::messageFor(result));
        // Milliseconds are dropped, so the time kept and exported is the one shown to the second;
        // for example, 10:15:42.731 becomes 10:15:42.
        QDateTime now = QDateTime::currentDateTime();
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        addToList({now, unit.text(QStringLiteral("hwmc")), unit.text(QStringLiteral("txm")),
                   unit.text(QStringLiteral("khmc")), reason});
        // Clearing the boxes disables 退货, so a second press cannot send the same unit again.
        showUnit(std::nullopt);
    });
    ui::focusSelected(next);
}

// returned_ and the table grow together, so table row n shows returned_[n], which BitBtn2Click
// relies on.
void TthFrm::addToList(const Returned& r) {
    returned_.push_back(r);
    const int row = DBGrid1->rowCount();
    DBGrid1->insertRow(row);
    int column = 0;
    for (const QString& text : {db::dates::toDisplay(r.time), r.model, r.barcode, r.customer, r.reason}) {
        auto* item = new QTableWidgetItem(text);
        // The tooltip gives the full text where the column is too narrow to show it.
        item->setToolTip(text);
        DBGrid1->setItem(row, column++, item);
    }
    // The new line becomes current and is scrolled into view.
    DBGrid1->setCurrentCell(row, 0);
    DBGrid1->scrollToItem(DBGrid1->item(row, 0));
}

// Exports returned_ row by row. The cell function answers each field the layout asks for by its
// name: czsj with the time, hwmc, txm, khmc and thyy with the texts, and an empty value for any
// other name.
void TthFrm::BitBtn2Click() {
    ui::guard([&] {
        exporting::exportRowsToSpreadsheet(
            {static_cast<int>(returned_.size()),
             [this](int row, const QString& field) -> db::Value {
                 const Returned& r = returned_[static_cast<size_t>(row)];
                 if (field == QLatin1String("czsj"))
                     return r.time;
                 const std::pair<const char*, const QString*> texts[] = {
                     {"hwmc", &r.model}, {"txm", &r.barcode}, {"khmc", &r.customer}, {"thyy", &r.reason}};
                 for (const auto& [name, text] : texts)
                     if (field == QLatin1String(name))
                         return db::textOrNull(*text);
                 return {};
             }},
            exporting::returnsLayout());
    });
}
