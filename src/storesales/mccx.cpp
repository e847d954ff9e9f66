#include "storesales/mccx.h"

#include "print/slips.h"
#include "storesales/mc.h"
#include "ui/forms.h"
#include "ui/guard.h"

#include <QPushButton>

namespace {

storesales::Variant resultWindow() {
    storesales::Variant v;
    v.className = QStringLiteral("TmccxFrm");
    v.caption = QStringLiteral("卖场销售查询");
    v.canAdd = false;
    v.unitNumberShown = false;
    v.lastSaleCurrent = false;
    v.composedWarning = false;
    return v;
}

} // namespace

TmccxFrm::TmccxFrm(db::Connection& conn, QWidget* parent) : SalesForm(conn, resultWindow(), parent) {
    btnPrint = ui::button(QStringLiteral("打印销售单 &p"), QStringLiteral("btnPrint"), this);
    ui::placeBefore(findChild<QPushButton*>(QStringLiteral("btnClose")), btnPrint);
    connect(btnPrint, &QPushButton::clicked, this, &TmccxFrm::btnPrintClick);
}

void TmccxFrm::btnPrintClick() { storesales::printCurrentSale(*this); }

void TmccxFrm::setSalesStatement(data::DataSet& list) {
    if (sqlWhere.isEmpty())
        list.setSql(QStringLiteral("select * from mcxs where 1=2"));
    else
        list.setSql(QStringLiteral("select * from mcxs") + sqlWhere.where() + QStringLiteral(" order by mcid"),
                    sqlWhere.params());
}
