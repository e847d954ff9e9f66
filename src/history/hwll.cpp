/*
 * Builds the window that lists the history records of units: a box for a bar code or unit number,
 * a read-only grid over one dataset, a record count and an Excel export. Every listing goes
 * through list(), which closes the dataset, gives it a statement and its values from the history
 * search functions and opens it again. The constructor opens it once with the empty search.
 * showUnit and the confirm button later replace that statement, and the export writes whatever
 * rows the dataset holds at that moment.
 */
#include "history/hwll.h"

#include "core/text.h"
#include "export/exporter.h"
#include "export/layouts.h"
#include "history/search.h"
#include "ui/countbox.h"
#include "ui/datagrid.h"
#include "ui/forms.h"
#include "ui/guard.h"
#include "ui/placement.h"
#include "ui/prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ThwllFrm::ThwllFrm(db::Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn), adsHwll_(conn, this) {
    setObjectName(QStringLiteral("ThwllFrm"));
    setWindowTitle(QStringLiteral("货物履历"));
    adsHwll_.setObjectName(QStringLiteral("adsHwll"));

    edtTxm = ui::lineEdit(QStringLiteral("edtTxm"), this);
    // Bar codes come from a scanner or in Latin letters: no input method.
    edtTxm->setAttribute(Qt::WA_InputMethodEnabled, false);
    btnSave = ui::button(QStringLiteral("确定 &s."), QStringLiteral("btnSave"), this);
    btnSave->setDefault(true);
    auto* search = new QGridLayout;
    ui::addRow(search, 0, 0, QStringLiteral("条形码或序号"), edtTxm);
    search->addWidget(btnSave, 0, 2);
    search->setColumnStretch(1, 1);

    DBGrid1 = new ui::DataGrid(adsHwll_,
                               {{QStringLiteral("时间"), QStringLiteral("czsj"), true, {}, 150},
                                {QStringLiteral("操作员"), QStringLiteral("czy"), true, {}, 110},
                                {QStringLiteral("工作站"), QStringLiteral("gzz"), true, {}, 120},
                                {QStringLiteral("操作"), QStringLiteral("cz"), true, {}, 64},
                                {QStringLiteral("序号"), QStringLiteral("hwid"), true, {}, 60},
                                {QStringLiteral("货物型号"), QStringLiteral("hwmc"), true, {}, 100},
                                {QStringLiteral("条形码"), QStringLiteral("txm"), true, {}, 110},
                                {QStringLiteral("票据号"), QStringLiteral("pjh"), true, {}, 90},
                                {QStringLiteral("客户名称"), QStringLiteral("khmc"), true, {}, 130},
                                // As wide as the other columns leave it (the grid stretches its last
                                // column), so that it ends at the window's edge: a long one in "…",
                                // whole in its tooltip.
                                {QStringLiteral("内容"), QStringLiteral("nr"), true, {}, 200}},
                               this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("履历"));
    DBGrid1->setReadOnly(true);

    cbxTotal = new QCheckBox(QStringLiteral("统计记录数"), this);
    cbxTotal->setObjectName(QStringLiteral("cbxTotal"));
    // The count is read through the lambda whenever the box asks for it, and a closed dataset
    // counts as 0 instead of being asked.
    new ui::CountBox(
        cbxTotal, [this] { return adsHwll_.isOpen() ? adsHwll_.count() : 0; }, QStringLiteral("统计记录数"),
        QStringLiteral("共"), QStringLiteral("条"));
    BitBtn2 = ui::button(QStringLiteral("Excel"), QStringLiteral("BitBtn2"), this);
    btnClose = ui::closeButton(QStringLiteral("退出 &e."), QStringLiteral("btnClose"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbxTotal);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(btnClose);

    auto* top = new QVBoxLayout(this);
    top->addLayout(search);
    top->addWidget(DBGrid1, 1);
    top->addLayout(buttons);
    resize(1260, 520);
    // Modeless: the main menu stays in sight for the next command.
    ui::keepMenuInSight(this);

    connect(btnSave, &QPushButton::clicked, this, &ThwllFrm::btnSaveClick);
    connect(BitBtn2, &QPushButton::clicked, this, &ThwllFrm::BitBtn2Click);
    // Esc closes as well (QDialog rejects on Esc).
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The empty search opens the dataset with the records' columns but no rows, so the grid has
    // its headers before anything is typed.
    const history::Search empty = history::nothing();
    list(empty.sql, empty.params);
}

ThwllFrm::~ThwllFrm() = default;

void ThwllFrm::list(const QString& sql, const db::Params& params) {
    ui::guard([&] {
        // The dataset is closed, given the new statement and reopened for each search, so rows of
        // an earlier search never stay beside the new ones. All three steps run inside ui::guard.
        adsHwll_.close();
        adsHwll_.setSql(sql, params);
        adsHwll_.open();
    });
}

void ThwllFrm::showUnit(qint64 hwid) {
    // The number is put in the box as well, so a later press of the confirm button searches the
    // same text through ofTyped. For example, hwid 42 writes "42" and lists unit 42. Pressing 确定
    // then sends "42" three times as a bar code and adds hwid 42, because unitNumber("42") gives
    // 42.
    edtTxm->setText(QString::number(hwid));
    const history::Search s = history::ofUnit(hwid);
    list(s.sql, s.params);
}

void ThwllFrm::btnSaveClick() {
    // Blank or spaces-only text is stopped here with a prompt, and the focus goes back to the box.
    // ofTyped gets the text untrimmed and trims it itself.
    if (core::trimmed(edtTxm->text()).isEmpty()) {
        ui::prompter().message(QStringLiteral("请填写条形码或序号！"));
        edtTxm->setFocus();
        return;
    }
    const history::Search s = history::ofTyped(edtTxm->text());
    list(s.sql, s.params);
}

void ThwllFrm::BitBtn2Click() {
    // Exports the rows the dataset holds now in the history layout. Before any search that is the
    // empty search's result, which has no rows.
    ui::guard([&] { exporting::exportToSpreadsheet(this, adsHwll_, exporting::unitHistoryLayout()); });
}
