/*
 * Builds the goods list dialog: a data set of hwgl units selected by the criteria in sqlWhere, a
 * grid over it, a panel of boxes that edit the current unit, and buttons to save, delete, export,
 * show a unit's history and print. Two small data sets, adsJhdw_ and adsType_, serve both as
 * lookup sources for the names the grid shows and as the choices of the two key combo boxes.
 * Nothing is read until FormShow, which opens those two first, fills the boxes, and then opens the
 * unit list. The panel is enabled only while that list is open and has rows. Most handlers run
 * their work inside ui::guard.
 */
#include "queries/ckmx.h"

#include "core/codes.h"
#include "export/exporter.h"
#include "export/layouts.h"
#include "history/hwll.h"
#include "print/list.h"
#include "print/slips.h"
#include "queries/corrections.h"
#include "queries/goodscriteria.h"
#include "ui/countbox.h"
#include "ui/datagrid.h"
#include "ui/fieldlink.h"
#include "ui/forms.h"
#include "ui/guard.h"
#include "ui/prompter.h"
#include "units/rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* textBox(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

// Builds and wires everything but reads nothing: the data sets only get their SQL here, and
// FormShow opens them.
TckmxFrm::TckmxFrm(db::Connection& conn, QWidget* parent)
    : ui::Dialog(parent), conn_(conn), adsJhdw_(conn, this), adsType_(conn, this), adsHwgl_(conn, this) {
    setObjectName(QStringLiteral("TckmxFrm"));
    setWindowTitle(QStringLiteral("货物查询"));

    adsJhdw_.setObjectName(QStringLiteral("adsJhdw"));
    adsJhdw_.setSql(QStringLiteral("select * from jhdw order by jhid"));
    adsType_.setObjectName(QStringLiteral("adsType"));
    adsType_.setSql(QStringLiteral("select * from cktype"));
    adsHwgl_.setObjectName(QStringLiteral("adsHwgl"));
    // Rows are keyed by hwid, the value btnPrintClick and btnHwllClick read from the current row.
    adsHwgl_.setTable(QStringLiteral("hwgl"), QStringLiteral("hwid"));
    // Every unit of years of trade: the list reads the rows it shows.
    adsHwgl_.setPaged(true);
    units::writeAsUnits(adsHwgl_);
    // The names the grid and the export show; not stored.
    adsHwgl_.addLookupField(QStringLiteral("jhname"), QStringLiteral("jhid"), &adsJhdw_, QStringLiteral("jhid"),
                            QStringLiteral("dwmc"));
    // type_name comes from adsType_ by type_id in the same way. Both lookups need their source set
    // open, which FormShow does before opening the units.
    adsHwgl_.addLookupField(QStringLiteral("type_name"), QStringLiteral("type_id"), &adsType_,
                            QStringLiteral("type_id"), QStringLiteral("type_name"));
    corrections_ = new queries::UnitCorrections(adsHwgl_);

    auto* panel = new QGroupBox(this);
    panel_ = panel;
    edtHwid = textBox(QStringLiteral("edtHwid"), panel);
    edtHwid->setReadOnly(true);
    // Shown, never typed into: Tab passes it by, and the focus starts at the bar code.
    edtHwid->setFocusPolicy(Qt::ClickFocus);
    edtTxm = textBox(QStringLiteral("edtTxm"), panel);
    // The box takes free text as well as its two listed codes, as no stock rule is applied to what
    // is typed here.
    cmbIfIn = ui::freeTextCombo(QStringLiteral("cmbIfIn"), panel);
    cmbIfIn->addItems({core::codes::kIssued, core::codes::kInStock});
    edtHwmc = textBox(QStringLiteral("edtHwmc"), panel);
    // dlkJhdw and dlkType carry keys as item data and are tied to jhid and type_id through bindKey
    // rather than FieldLink.
    dlkJhdw = new QComboBox(panel);
    dlkJhdw->setObjectName(QStringLiteral("dlkJhdw"));
    dlkType = new QComboBox(panel);
    dlkType->setObjectName(QStringLiteral("dlkType"));
    edtRkrq = textBox(QStringLiteral("edtRkrq"), panel);
    edtCkrq = textBox(QStringLiteral("edtCkrq"), panel);
    edtKhmc = textBox(QStringLiteral("edtKhmc"), panel);
    edtKhtel = textBox(QStringLiteral("edtKhtel"), panel);
    edtKhaddress = textBox(QStringLiteral("edtKhaddress"), panel);
    edtPjh = textBox(QStringLiteral("edtPjh"), panel);
    edtRemark = textBox(QStringLiteral("edtRemark"), panel);

    auto* form = new QGridLayout(panel);
    ui::addRow(form, 0, 0, QStringLiteral("序号"), edtHwid);
    ui::addRow(form, 0, 2, QStringLiteral("条形码"), edtTxm);
    ui::addRow(form, 0, 4, QStringLiteral("出入库"), cmbIfIn);
    ui::addRow(form, 1, 0, QStringLiteral("货物名称"), edtHwmc);
    ui::addRow(form, 1, 2, QStringLiteral("进货单位"), dlkJhdw);
    ui::addRow(form, 1, 4, QStringLiteral("货物类别"), dlkType);
    ui::addRow(form, 2, 0, QStringLiteral("入库日期"), edtRkrq);
    ui::addRow(form, 2, 2, QStringLiteral("出库日期"), edtCkrq);
    ui::addRow(form, 2, 4, QStringLiteral("票据号"), edtPjh);
    ui::addRow(form, 3, 0, QStringLiteral("客户名称"), edtKhmc);
    ui::addRow(form, 3, 2, QStringLiteral("客户电话"), edtKhtel);
    ui::addRow(form, 4, 0, QStringLiteral("客户地址"), edtKhaddress, 3);
    ui::addRow(form, 5, 0, QStringLiteral("备注"), edtRemark, 5);
    // Only columns 1, 3 and 5 stretch, so extra width goes to them.
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    form->setColumnStretch(5, 1);

    // Each text box follows one hwgl column of the current row through FieldLink; hwid is shown
    // read-only.
    ui::FieldLink::bind(edtHwid, adsHwgl_, QStringLiteral("hwid"));
    ui::FieldLink::bind(edtTxm, adsHwgl_, QStringLiteral("txm"));
    ui::FieldLink::bind(cmbIfIn, adsHwgl_, QStringLiteral("if_in"));
    ui::FieldLink::bind(edtHwmc, adsHwgl_, QStringLiteral("hwmc"));
    bindKey(dlkJhdw, QStringLiteral("jhid"));
    bindKey(dlkType, QStringLiteral("type_id"));
    ui::FieldLink::bind(edtRkrq, adsHwgl_, QStringLiteral("rkrq"));
    ui::FieldLink::bind(edtCkrq, adsHwgl_, QStringLiteral("ckrq"));
    ui::FieldLink::bind(edtKhmc, adsHwgl_, QStringLiteral("khmc"));
    ui::FieldLink::bind(edtKhtel, adsHwgl_, QStringLiteral("khtel"));
    ui::FieldLink::bind(edtKhaddress, adsHwgl_, QStringLiteral("khaddress"));
    ui::FieldLink::bind(edtPjh, adsHwgl_, QStringLiteral("pjh"));
    ui::FieldLink::bind(edtRemark, adsHwgl_, QStringLiteral("remark"));

    // Columns name the data set's fields, including the jhname and type_name lookups. The grid is
    // read-only, so edits go through the panel.
    DBGrid1 = new ui::DataGrid(adsHwgl_,
                               {{QStringLiteral("序号"), QStringLiteral("hwid"), true, {}, 56},
                                {QStringLiteral("条形码"), QStringLiteral("txm"), true, {}, 120},
                                {QStringLiteral("货物型号"), QStringLiteral("hwmc"), true, {}, 150},
                                {QStringLiteral("进货单位"), QStringLiteral("jhname"), true, {}, 150},
                                {QStringLiteral("入库日期"), QStringLiteral("rkrq"), true, {}, 90},
                                {QStringLiteral("出库日期"), QStringLiteral("ckrq"), true, {}, 90},
                                {QStringLiteral("客户名称"), QStringLiteral("khmc"), true, {}, 150},
                                {QStringLiteral("客户电话"), QStringLiteral("khtel"), true, {}, 110},
                                {QStringLiteral("货物类别"), QStringLiteral("type_name"), true, {}, 90},
                                {QStringLiteral("客户地址"), QStringLiteral("khaddress"), true, {}, 150},
                                {QStringLiteral("出入库"), QStringLiteral("if_in"), true, {}, 50}},
                               this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("货物"));
    DBGrid1->setReadOnly(true);

    btnSave = ui::button(QStringLiteral("保存 &s."), QStringLiteral("btnSave"), this);
    btnDel = ui::button(QStringLiteral("删除 &d."), QStringLiteral("btnDel"), this);
    BitBtn2 = ui::button(QStringLiteral("Excel"), QStringLiteral("BitBtn2"), this);
    btnHwll = ui::button(QStringLiteral("履历 &h"), QStringLiteral("btnHwll"), this);
    btnClose = ui::closeButton(QStringLiteral("退出 &e."), QStringLiteral("btnClose"), this);
    cbxTotal = new QCheckBox(QStringLiteral("统计记录数"), this);
    cbxTotal->setObjectName(QStringLiteral("cbxTotal"));
    // The count is the data set's row count, or 0 while it is not open; follow ties the box to
    // adsHwgl_.
    auto* count = new ui::CountBox(
        cbxTotal, [this] { return adsHwgl_.isOpen() ? adsHwgl_.count() : 0; }, QStringLiteral("统计台数"));
    count->follow(adsHwgl_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbxTotal);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnDel);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(btnHwll);
    btnPrint = ui::button(QStringLiteral("打印出库单 &p"), QStringLiteral("btnPrint"), this);
    btnPrintList = ui::button(QStringLiteral("打印列表 &l"), QStringLiteral("btnPrintList"), this);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnPrintList);
    connect(btnPrint, &QPushButton::clicked, this, &TckmxFrm::btnPrintClick);
    connect(btnPrintList, &QPushButton::clicked, this, &TckmxFrm::btnPrintListClick);
    buttons->addWidget(btnClose);
    auto* top = new QVBoxLayout(this);
    top->addWidget(panel);
    top->addLayout(buttons);
    top->addWidget(DBGrid1, 1);
    ui::sizeWithinScreen(this, 1340, 660);

    connect(btnSave, &QPushButton::clicked, this, &TckmxFrm::btnSaveClick);
    connect(btnDel, &QPushButton::clicked, this, &TckmxFrm::btnDelClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TckmxFrm::BitBtn2Click);
    connect(btnHwll, &QPushButton::clicked, this, &TckmxFrm::btnHwllClick);
    // Esc closes as well (QDialog rejects on Esc); what is pending is not stored.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The panel's enabled state is recomputed when the list resets and when rows are removed or
    // added. It is also computed once now, while the list is not open yet, so the panel starts
    // disabled.
    connect(&adsHwgl_, &data::DataSet::resetDone, this, &TckmxFrm::enablePanel);
    connect(&adsHwgl_, &data::DataSet::rowRemoved, this, &TckmxFrm::enablePanel);
    connect(&adsHwgl_, &data::DataSet::rowsAdded, this, &TckmxFrm::enablePanel);
    enablePanel();
}

TckmxFrm::~TckmxFrm() = default;

void TckmxFrm::FormShow() {
    // Order matters here. The two choice sets open first, because fillChoices reads their rows and
    // a key box can show a unit's value only once its items exist. Then the unit query is built
    // from sqlWhere with its parameters and opened.
    ui::guard([&] {
        adsJhdw_.open();
        adsType_.open();
        fillChoices();
        adsHwgl_.setSql(queries::goodsListSql(sqlWhere), sqlWhere.params());
        adsHwgl_.open();
    });
    // The boxes below the list edit the current unit: a first key must not
    // change a stored unit, so the focus starts in the list (keys move through it).
    DBGrid1->setFocus();
}

void TckmxFrm::fillChoices() {
    // Each item shows the name field and carries the key as its data, which bindKey looks up with
    // findData. Clearing first keeps a second call from doubling the items, and index -1 leaves
    // the box blank until a row selects a value.
    const auto fillFrom = [](QComboBox* box, const data::DataSet& list, const QString& name, const QString& key) {
        box->clear();
        const int n = list.fieldIndex(name), k = list.fieldIndex(key);
        for (int r = 0; r < list.count(); ++r)
            box->addItem(list.value(r, n).toString(), list.value(r, k).toInt());
        box->setCurrentIndex(-1);
    };
    fillFrom(dlkJhdw, adsJhdw_, QStringLiteral("dwmc"), QStringLiteral("jhid"));
    fillFrom(dlkType, adsType_, QStringLiteral("type_name"), QStringLiteral("type_id"));
}

// A name chosen from the box stores the key it stands for.
void TckmxFrm::bindKey(QComboBox* box, const QString& field) {
    // show puts the box on the item whose data equals the current row's key. A null value, a
    // closed list or a missing field gives -1, and findData also returns -1 for a key not among
    // the items, so the box is blank.
    const auto show = [this, box, field] {
        const int f = adsHwgl_.fieldIndex(field);
        const db::Value v = adsHwgl_.isOpen() && f >= 0 ? adsHwgl_.value(f) : db::Value();
        box->setCurrentIndex(v.isNull() ? -1 : box->findData(v.toInt()));
    };
    // The box is refreshed when the current row moves, the list resets, or its state changes. It
    // is also refreshed when the current row's values change; changes to other rows are ignored.
    connect(&adsHwgl_, &data::DataSet::currentRowChanged, box, show);
    connect(&adsHwgl_, &data::DataSet::resetDone, box, show);
    connect(&adsHwgl_, &data::DataSet::stateChanged, box, show);
    connect(&adsHwgl_, &data::DataSet::rowChanged, box, [this, show](int r) {
        if (r == adsHwgl_.currentRow())
            show();
    });
    // activated fires only on the user's choice, not when show sets the index, so storing the key
    // does not loop back into show. When ui::guard reports false, show puts the box back on the
    // stored value.
    connect(box, &QComboBox::activated, this, [this, box, field, show](int i) {
        if (!ui::guard([&] { adsHwgl_.setValue(field, box->itemData(i).toLongLong()); }))
            show();
    });
}

// The panel edits the current row, so it is usable only while a row exists.
void TckmxFrm::enablePanel() { panel_->setEnabled(adsHwgl_.isOpen() && !adsHwgl_.isEmpty()); }

void TckmxFrm::btnSaveClick() {
    ui::guard([&] {
        // post is skipped on a closed or empty list, where there is no row to store.
        if (adsHwgl_.isOpen() && !adsHwgl_.isEmpty())
            adsHwgl_.post();
    });
}

void TckmxFrm::btnDelClick() {
    ui::guard([&] {
        // Returning from the lambda without removing is the answer to a declined confirmation.
        if (!ui::prompter().confirm(QStringLiteral("确认要删除此条记录吗?")))
            return;
        // On an empty list the list itself refuses, with its own message.
        adsHwgl_.remove();
    });
}

void TckmxFrm::BitBtn2Click() {
    ui::guard([&] {
        // A pending change is stored (a typed text taken) while the inputs
        // still listen: one that is refused stays in its box.
        if (adsHwgl_.isOpen())
            adsHwgl_.checkBrowseMode();
        exporting::exportToSpreadsheet(this, adsHwgl_, exporting::goodsListLayout());
    });
}

void TckmxFrm::btnHwllClick() {
    ui::guard([&] {
        // History needs a current unit; with none the button does nothing.
        if (!adsHwgl_.isOpen() || adsHwgl_.isEmpty())
            return;
        // The records in the file: a change still being typed is not one of them.
        ThwllFrm history(conn_, this);
        // The history window is a local here, so it is destroyed when the handler returns.
        history.showUnit(adsHwgl_.value(QStringLiteral("hwid")).toInt());
        ui::runModal(history);
    });
}

void TckmxFrm::btnPrintClick() {
    // These checks stay outside ui::guard: with a closed or empty list, or no current row, the
    // click quietly does nothing.
    if (!adsHwgl_.isOpen() || adsHwgl_.isEmpty() || adsHwgl_.currentRow() < 0)
        return;
    const db::Value hwid = adsHwgl_.value(QStringLiteral("hwid"));
    if (hwid.isNull())
        return; // a row not stored yet
    // Any error from reading or printing, including the db::Error that readDeliveryNote throws
    // when the unit no longer exists, is left to ui::guard.
    ui::guard([&] { print::printDeliveryNote(conn_, hwid.toInt(), this); });
}

void TckmxFrm::btnPrintListClick() {
    ui::guard([&] {
        adsHwgl_.waitForKeys(); // every row of the list, not those in so far
        print::printList(*DBGrid1, windowTitle(), this);
    });
}
