#include "masterdata/dwxx.h"

#include "ui/fieldlink.h"
#include "ui/forms.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdwxxFrm::TdwxxFrm(db::Connection& conn, QWidget* parent)
    : MaintenanceFrm(conn, QStringLiteral("TdwxxFrm"), QStringLiteral("单位信息"), parent) {
    list_.setObjectName(QStringLiteral("adsDwxx"));
    // A second row (two desks saving the first at once) is never shown: the first one counts.
    list_.setSql(QStringLiteral("select * from dwxx order by dwid limit 1"));
    list_.setTable(QStringLiteral("dwxx"), QStringLiteral("dwid"));

    edtDwmc = new QLineEdit(this);
    edtDwmc->setObjectName(QStringLiteral("edtDwmc"));
    edtAddress = new QLineEdit(this);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    edtTel = new QLineEdit(this);
    edtTel->setObjectName(QStringLiteral("edtTel"));
    ui::FieldLink::bind(edtDwmc, list_, QStringLiteral("dwmc"));
    ui::FieldLink::bind(edtAddress, list_, QStringLiteral("address"));
    ui::FieldLink::bind(edtTel, list_, QStringLiteral("tel"));

    auto* form = new QFormLayout;
    ui::addRow(form, QStringLiteral("单位名称"), edtDwmc);
    ui::addRow(form, QStringLiteral("地址"), edtAddress);
    ui::addRow(form, QStringLiteral("电话"), edtTel);

    // One row only: nothing to add or delete.
    btnAdd->hide();
    btnDel->hide();

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addStretch();
    top->addLayout(buttonRow());
    ui::sizeWithinScreen(this, 560, 220);
    edtDwmc->setFocus();
}

void TdwxxFrm::loadLists() {
    list_.open();
    // Before the first save the row is a new one, stored by Save.
    if (list_.isEmpty())
        list_.append();
}
