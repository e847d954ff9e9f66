/*
 * Sets up the supplier window on top of MaintenanceFrm. The shared dataset list_ is pointed at
 * jhdw, ordered and keyed by jhid, and shown in a read-only grid beside a form whose boxes are
 * bound to the current row's fields. The button handlers and the save sequence come from the base
 * class. This class overrides only the loading, the check run before saving and where the focus
 * goes for a new row.
 */
#include "masterdata/jhdw.h"

#include "core/text.h"
#include "ui/datagrid.h"
#include "ui/fieldlink.h"
#include "ui/forms.h"
#include "ui/prompter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TjhdwFrm::TjhdwFrm(db::Connection& conn, QWidget* parent)
    : MaintenanceFrm(conn, QStringLiteral("TjhdwFrm"), QStringLiteral("进货单位"), parent) {
    list_.setObjectName(QStringLiteral("adsJhdw"));
    list_.setSql(QStringLiteral("select * from jhdw order by jhid"));
    list_.setTable(QStringLiteral("jhdw"), QStringLiteral("jhid"));

    dbgJhdw = new ui::DataGrid(list_,
                               {{QStringLiteral("单位名称"), QStringLiteral("dwmc"), true, {}, 250},
                                {QStringLiteral("联系电话"), QStringLiteral("tel"), true, {}, 0}},
                               this);
    dbgJhdw->setObjectName(QStringLiteral("dbgJhdw"));
    dbgJhdw->setAccessibleName(QStringLiteral("进货单位"));
    dbgJhdw->setReadOnly(true);
    grid_ = dbgJhdw;

    edtDwmc = new QLineEdit(this);
    edtDwmc->setObjectName(QStringLiteral("edtDwmc"));
    edtTel = new QLineEdit(this);
    edtTel->setObjectName(QStringLiteral("edtTel"));
    edtAddress = new QLineEdit(this);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    memBz = new QPlainTextEdit(this);
    memBz->setObjectName(QStringLiteral("memBz"));
    // Tab moves on to the next control instead of typing a tab character into the remark.
    memBz->setTabChangesFocus(true);
    ui::FieldLink::bind(edtDwmc, list_, QStringLiteral("dwmc"));
    ui::FieldLink::bind(edtTel, list_, QStringLiteral("tel"));
    ui::FieldLink::bind(edtAddress, list_, QStringLiteral("address"));
    ui::FieldLink::bind(memBz, list_, QStringLiteral("bz"));

    auto* form = new QFormLayout;
    ui::addRow(form, QStringLiteral("单位名称"), edtDwmc);
    ui::addRow(form, QStringLiteral("联系电话"), edtTel);
    ui::addRow(form, QStringLiteral("地址"), edtAddress);
    ui::addRow(form, QStringLiteral("备注"), memBz);

    // Suppliers are referred to by goods units: they are not deleted here.
    btnDel->setEnabled(false);

    auto* fields = new QVBoxLayout;
    fields->addLayout(form, 1);
    fields->addLayout(buttonRow());
    auto* top = new QHBoxLayout(this);
    top->addWidget(dbgJhdw, 1);
    top->addLayout(fields, 1);
    ui::sizeWithinScreen(this, 900, 420);
    // The list is only read; the name is the first box typed into.
    edtDwmc->setFocus();
}

// A first key must not change a stored supplier: with suppliers listed the
// focus starts in the list (keys move through it), with none in the name.
void TjhdwFrm::loadLists() {
    // The base opens list_ first. The focus is chosen only afterwards, because isEmpty depends on
    // the rows that were opened.
    MaintenanceFrm::loadLists();
    if (list_.isEmpty())
        edtDwmc->setFocus();
    else
        dbgJhdw->setFocus();
}

void TjhdwFrm::checkSave() {
    // The box is checked, not the dataset field. The base calls checkSave just before saveRow, and
    // throwing data::Abort stops btnSaveClick before anything is posted.
    if (core::trimmed(edtDwmc->text()).isEmpty()) {
        ui::prompter().message(QStringLiteral("请填写进货单位名称！！"));
        throw data::Abort();
    }
}

// Overrides the base, which would look for an editable cell in a grid that is read-only here. A
// new supplier is typed into the name box.
void TjhdwFrm::focusNewRow() { edtDwmc->setFocus(); }
