/*
 * Store-sale entry window, plus the slip printing it shares with the sales query window. TmcFrm is
 * a storesales::SalesForm built from an entry Variant. It adds a print button before Close, and
 * its list holds only unfinished sales. printCurrentSale saves any pending edit before printing
 * the current sale's slip.
 */
#include "storesales/mc.h"

#include "core/codes.h"
#include "print/slips.h"
#include "ui/forms.h"
#include "ui/guard.h"

#include <QPushButton>

namespace {

// Only the class name and caption are set; every other option keeps its default.
storesales::Variant entryWindow() {
    storesales::Variant v;
    v.className = QStringLiteral("TmcFrm");
    v.caption = QStringLiteral("卖场销售");
    return v;
}

} // namespace

TmcFrm::TmcFrm(db::Connection& conn, QWidget* parent) : SalesForm(conn, entryWindow(), parent) {
    btnPrint = ui::button(QStringLiteral("打印销售单 &p"), QStringLiteral("btnPrint"), this);
    // btnClose is created by SalesForm and found here by its object name.
    ui::placeBefore(findChild<QPushButton*>(QStringLiteral("btnClose")), btnPrint);
    connect(btnPrint, &QPushButton::clicked, this, &TmcFrm::btnPrintClick);
}

void TmcFrm::btnPrintClick() { storesales::printCurrentSale(*this); }

void TmcFrm::setSalesStatement(data::DataSet& list) {
    // Binds the unfinished code as the query parameter and orders the sales by mcid.
    list.setSql(QStringLiteral("select * from mcxs where finish = ? order by mcid"), {core::codes::kUnfinished});
}

namespace storesales {

void printCurrentSale(SalesForm& window) {
    data::DataSet& sales = window.sales();
    // Prints nothing without an open, non-empty list that has a current row.
    if (!sales.isOpen() || sales.isEmpty() || sales.currentRow() < 0)
        return;
    if (sales.isEditing()) {
        window.btnSaveClick();
        // When Save refuses the sale, the row stays in edit mode and nothing is printed.
        if (sales.isEditing())
            return;
    }
    const db::Value mcid = sales.value(QStringLiteral("mcid"));
    if (mcid.isNull())
        return;
    ui::guard([&] { print::printSaleSlip(sales.connection(), mcid.toInt(), &window); });
}

} // namespace storesales
