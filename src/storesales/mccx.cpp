/*
 * Sales query window: the same SalesForm in a read-only variant, listing the sales matched by the
 * filter. Adding, the unit number, making the last sale current and the composed warning are all
 * switched off. Two buttons are added before Close: one prints the current sale's slip through
 * printCurrentSale, the other prints the whole grid as a list.
 */
#include "storesales/mccx.h"

#include "print/list.h"
#include "print/slips.h"
#include "storesales/mc.h"
#include "ui/datagrid.h"
#include "ui/forms.h"
#include "ui/guard.h"

#include <QPushButton>

namespace {

// Every flag set here turns off an entry-window behaviour; the caption names the query window.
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
    btnPrintList = ui::button(QStringLiteral("打印列表 &l"), QStringLiteral("btnPrintList"), this);
    // Both buttons go before Close, the slip button first.
    QPushButton* close = findChild<QPushButton*>(QStringLiteral("btnClose"));
    ui::placeBefore(close, btnPrint);
    ui::placeBefore(close, btnPrintList);
    connect(btnPrint, &QPushButton::clicked, this, &TmccxFrm::btnPrintClick);
    connect(btnPrintList, &QPushButton::clicked, this, &TmccxFrm::btnPrintListClick);
}

void TmccxFrm::btnPrintClick() { storesales::printCurrentSale(*this); }

void TmccxFrm::btnPrintListClick() {
    // The grid is looked up by its object name, and nothing happens if it is absent.
    if (auto* grid = findChild<ui::DataGrid*>(QStringLiteral("dbgMcxs")))
        ui::guard([&] { print::printList(*grid, windowTitle(), this); });
}

void TmccxFrm::setSalesStatement(data::DataSet& list) {
    // With no filter, the condition 1=2 opens the list empty. Otherwise the filter's where clause
    // and parameters are applied and the rows are ordered by mcid.
    if (sqlWhere.isEmpty())
        list.setSql(QStringLiteral("select * from mcxs where 1=2"));
    else
        list.setSql(QStringLiteral("select * from mcxs") + sqlWhere.where() + QStringLiteral(" order by mcid"),
                    sqlWhere.params());
}
