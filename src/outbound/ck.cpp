/*
 * Runs the dealer outbound window. The operator fills in the model, bar code, bill, customer, date
 * and remark, and each press of 出库 (or a scanner's Return) hands them to the Issuer, which picks
 * the unit and writes it. The grid lists only the units issued from this window: their hwids are
 * kept in issuedIds_ and re-read through reloadIssued after every issue or take-back, so units
 * taken back elsewhere drop out of the list. A refused issue puts the cursor into the box the
 * refusal concerns, found by boxFor. The grid's context menu takes a listed unit back, and
 * double-clicking the model or customer box opens a picker.
 */
#include "outbound/ck.h"

#include "core/codes.h"
#include "db/dates.h"
#include "pickers/jxsSelect.h"
#include "pickers/xhSelect.h"
#include "print/slips.h"
#include "ui/countbox.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/forms.h"
#include "ui/guard.h"
#include "ui/pending.h"
#include "ui/prompter.h"
#include "units/rows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TckFrm::TckFrm(db::Connection& conn, QWidget* parent)
    : ui::Dialog(parent), conn_(conn), issuer_(conn), adsHwgl_(conn, this) {
    setObjectName(QStringLiteral("TckFrm"));
    setWindowTitle(QStringLiteral("经销出库"));

    auto* group = new QGroupBox(QStringLiteral("出库单填写"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));

    cmbXh = ui::freeTextCombo(QStringLiteral("cmbXh"), group);
    // The model list drops down with the models that start with what is typed.
    cmbXh->completer()->setCompletionMode(QCompleter::PopupCompletion);
    cmbXh->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    edtTxm = new QLineEdit(group);
    edtTxm->setObjectName(QStringLiteral("edtTxm"));
    // Bar codes are scanned: an input method that is on would turn a scan into Chinese.
    ui::latinOnly(edtTxm);
    edtPjh = new QLineEdit(group);
    edtPjh->setObjectName(QStringLiteral("edtPjh"));
    cmbKhmc = ui::freeTextCombo(QStringLiteral("cmbKhmc"), group);
    dtpCkrq = ui::dateBox(QStringLiteral("dtpCkrq"), group);
    dtpCkrq->setCalendarPopup(true);
    memRemark = new QPlainTextEdit(group);
    memRemark->setObjectName(QStringLiteral("memRemark"));
    memRemark->setTabChangesFocus(true);
    memRemark->setFixedHeight(60);

    // Double-clicks reach the line edit inside an editable box.
    cmbXh->lineEdit()->installEventFilter(this);
    cmbKhmc->lineEdit()->installEventFilter(this);

    auto* form = new QGridLayout(group);
    ui::addRow(form, 0, 0, QStringLiteral("货物型号"), cmbXh);
    ui::addRow(form, 0, 2, QStringLiteral("条形码"), edtTxm);
    ui::addRow(form, 1, 0, QStringLiteral("票据号"), edtPjh);
    ui::addRow(form, 1, 2, QStringLiteral("客户名称"), cmbKhmc);
    ui::addRow(form, 2, 0, QStringLiteral("出库日期"), dtpCkrq);
    ui::addRow(form, 3, 0, QStringLiteral("备注"), memRemark, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    btnCk = ui::button(QStringLiteral("出库"), QStringLiteral("btnCk"), this);
    // A scanner ends each bar code with Return: that issues, as "出库" does.
    ui::returnPresses(edtTxm, btnCk);
    btnClose = ui::closeButton(QStringLiteral("退出 &e."), QStringLiteral("btnClose"), this);
    cbxTotal = new QCheckBox(QStringLiteral("统计台数"), this);
    cbxTotal->setObjectName(QStringLiteral("cbxTotal"));

    DBGrid1 = new ui::DataGrid(adsHwgl_,
                               {{QStringLiteral("序号"), QStringLiteral("hwid"), true, {}, 60},
                                {QStringLiteral("货物型号"), QStringLiteral("hwmc"), true, {}, 160},
                                {QStringLiteral("条形码"), QStringLiteral("txm"), true, {}, 130},
                                {QStringLiteral("入库日期"), QStringLiteral("rkrq"), true, {}, 90},
                                {QStringLiteral("出库日期"), QStringLiteral("ckrq"), true, {}, 90},
                                {QStringLiteral("客户名称"), QStringLiteral("khmc"), true, {}, 220},
                                {QStringLiteral("备注"), QStringLiteral("remark"), true, {}, 160}},
                               this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("出库记录"));
    // Units change only through the Issuer, by issuing or by the context menu, never by editing a
    // cell.
    DBGrid1->setReadOnly(true);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(DBGrid1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("取消出库"));
    N1->setObjectName(QStringLiteral("N1"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnCk);
    buttons->addWidget(btnClose);
    btnPrint = ui::button(QStringLiteral("打印出库单 &p"), QStringLiteral("btnPrint"), this);
    buttons->addWidget(btnPrint);
    connect(btnPrint, &QPushButton::clicked, this, &TckFrm::btnPrintClick);
    buttons->addStretch();
    auto* upper = new QHBoxLayout;
    upper->addWidget(group, 1);
    upper->addLayout(buttons);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(cbxTotal);
    countRow->addStretch();
    auto* top = new QVBoxLayout(this);
    top->addLayout(upper);
    top->addLayout(countRow);
    top->addWidget(DBGrid1, 1);
    ui::sizeWithinScreen(this, 1120, 600);

    connect(btnCk, &QPushButton::clicked, this, &TckFrm::btnCkClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Counts the rows of adsHwgl_, so the total is the units issued from this window and still
    // listed, not the stock.
    new ui::CountBox(
        cbxTotal, [this] { return adsHwgl_.count(); }, QStringLiteral("统计台数"));
    connect(N1, &QAction::triggered, this, ui::afterPendingInput(this, [this] { N1Click(); }));
    // The position arrives in viewport coordinates, as for any scroll area, so it is mapped from
    // the viewport to place the menu under the pointer.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });

    // Only the table and key are set here; the select statement itself is set by reloadIssued on
    // every load.
    adsHwgl_.setTable(QStringLiteral("hwgl"), QStringLiteral("hwid"));
    units::writeAsUnits(adsHwgl_);
}

TckFrm::~TckFrm() = default;

// Returning true swallows the double-click, so the line edit does not also select the word under
// the pointer; every other event goes on to the default handling.
bool TckFrm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == cmbXh->lineEdit()) {
            cmbXhDblClick();
            return true;
        }
        if (watched == cmbKhmc->lineEdit()) {
            cmbKhmcDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Runs on the first show and starts from an empty list: with issuedIds_ cleared, reloadIssued
// opens a select that can match nothing.
void TckFrm::FormShow() {
    ui::guard([&] {
        issuedIds_.clear();
        reloadIssued(0);

        // Keep what the user may have typed already; only the choices are filled.
        ui::fillChoices(cmbXh, conn_, QStringLiteral("select xh from hwxh"));
        ui::fillChoices(cmbKhmc, conn_, QStringLiteral("select mc from jxs where type = ?"), {core::codes::kDealer});

        dtpCkrq->setDate(QDate::currentDate());
    });
}

void TckFrm::reloadIssued(qint64 currentHwid, int fallbackRow) {
    if (issuedIds_.empty()) {
        // A condition that never holds still opens the set, so the grid gets its columns but no
        // rows.
        adsHwgl_.setSql(QStringLiteral("select * from hwgl where 1=2"));
    } else {
        // Only the units issued here are read again, never the stock.
        QStringList marks;
        db::Params params;
        for (const qint64 id : issuedIds_) {
            marks << QStringLiteral("?");
            params.push_back(id);
        }
        // The state is bound after all the ids, matching the last ? of the statement; for example,
        // ids 7 and 9 give "in (?,?) and if_in = ?" bound with 7, 9, then kIssued.
        params.push_back(core::codes::kIssued);
        adsHwgl_.setSql(
            QStringLiteral("select * from hwgl where hwid in (%1) and if_in = ? order by hwid").arg(marks.join(',')),
            std::move(params));
    }
    adsHwgl_.open();

    // A unit taken back by another instance leaves the list for good.
    issuedIds_.clear();
    // row stays -1 unless a row read carries currentHwid; callers pass 0 when no unit is to stay
    // current, which leads to the fallback row.
    int row = -1;
    for (int r = 0; r < adsHwgl_.count(); ++r) {
        const qint64 id = adsHwgl_.value(r, adsHwgl_.fieldIndex(QStringLiteral("hwid"))).toInt();
        issuedIds_.push_back(id);
        if (id == currentHwid)
            row = r;
    }
    // This return must come before the clamp: on an empty set, count() - 1 is -1, below the lower
    // bound 0, which std::clamp does not allow.
    if (adsHwgl_.isEmpty())
        return;
    // Example: with three rows and fallbackRow 5, row 2 (the last) becomes current; the default
    // fallback 0 picks the first row.
    if (row < 0)
        row = std::clamp(fallbackRow, 0, adsHwgl_.count() - 1);
    adsHwgl_.setCurrentRow(row);
}

void TckFrm::btnCkClick() {
    // Where the user goes on: the bar code box, ready for the next scan, or
    // the box a refusal names.
    QWidget* next = nullptr;
    ui::guard([&] {
        const outbound::IssueRequest request{cmbXh->currentText(),   edtTxm->text(),           edtPjh->text(),
                                             cmbKhmc->currentText(), memRemark->toPlainText(), dtpCkrq->date()};
        // The issuer does every check and the write itself; the window passes the texts untrimmed,
        // just as they stand in the boxes.
        const outbound::IssueOutcome out = issuer_.issue(request);
        if (out.result != outbound::IssueResult::Issued) {
            next = boxFor(out);
            ui::prompter().message(out.message());
            return;
        }
        // The entries are left as they are, so the next scan issues another unit of the same model
        // to the same customer.
        next = edtTxm;
        // The id is added before reloading so that the new unit falls inside the select's in list
        // and becomes the current line.
        issuedIds_.push_back(out.hwid);
        reloadIssued(out.hwid);
    });
    ui::focusSelected(next);
}

// Refusals with a fixed cause map straight to a box. Unfit carries the column that did not fit,
// which is looked up in boxes: for example, column ckrq, given for a date out of range, leads to
// dtpCkrq. A column that matches no box gives null.
QWidget* TckFrm::boxFor(const outbound::IssueOutcome& refused) const {
    using outbound::IssueResult;
    switch (refused.result) {
    case IssueResult::MissingModel:
    case IssueResult::NoStock: return cmbXh;
    case IssueResult::DuplicateBarcode: return edtTxm;
    case IssueResult::MissingCustomer: return cmbKhmc;
    case IssueResult::Issued: return edtTxm;
    case IssueResult::Unfit: break;
    }
    const std::pair<const char*, QWidget*> boxes[] = {{"hwmc", cmbXh},   {"txm", edtTxm},       {"pjh", edtPjh},
                                                      {"khmc", cmbKhmc}, {"remark", memRemark}, {"ckrq", dtpCkrq}};
    for (const auto& [column, box] : boxes) {
        if (refused.column == QLatin1String(column))
            return box;
    }
    return nullptr;
}

void TckFrm::N1Click() {
    ui::guard([&] {
        if (!adsHwgl_.isOpen() || adsHwgl_.isEmpty())
            return;
        if (!ui::prompter().confirm(QStringLiteral("此记录确认要取消出库吗?")))
            return;
        // The row is kept so that after the take-back the cursor stays at the same position, now
        // the next unit, or the last one when the last was removed. For example, with three rows
        // and row 2 removed, clamping gives row 1.
        const int row = adsHwgl_.currentRow();
        outbound::IssuedUnit unit{adsHwgl_.value(QStringLiteral("hwid")).toInt(), {}};
        // These are the values as stored, in the order of checkedColumns (txm, pjh, khmc, ckrq,
        // remark), which is the order cancel uses; when all five are given, cancel does not read
        // them from the file.
        for (const QString& c : outbound::Issuer::checkedColumns())
            unit.read.push_back(adsHwgl_.storedValue(c));
        if (!issuer_.cancel(unit)) {
            // Changed or taken back at another desk: the list shows what the file holds now.
            reloadIssued(unit.hwid, row);
            ui::prompter().message(data::StaleRow().text());
            return;
        }
        std::erase(issuedIds_, unit.hwid);
        reloadIssued(0, row);
    });
}

// The picker runs modally, and whatever it holds in selectedXh afterwards replaces the typed
// model.
void TckFrm::cmbXhDblClick() {
    ui::guard([&] {
        TxhSelectFrm picker(conn_, this);
        ui::runModal(picker);
        cmbXh->setEditText(picker.selectedXh);
    });
}

void TckFrm::cmbKhmcDblClick() {
    ui::guard([&] {
        TjxsSelectFrm picker(conn_, this);
        ui::runModal(picker);
        cmbKhmc->setEditText(picker.selectedMc);
    });
}

// Prints only for the current line; a closed or empty list, or no current row, does nothing and
// shows no message.
void TckFrm::btnPrintClick() {
    if (!adsHwgl_.isOpen() || adsHwgl_.isEmpty() || adsHwgl_.currentRow() < 0)
        return;
    const qint64 hwid = adsHwgl_.value(QStringLiteral("hwid")).toInt();
    ui::guard([&] { print::printDeliveryNote(conn_, hwid, this); });
}
