/*
 * A dealer picker built on the two-list picker. The first list holds every area from the area
 * table, and the second holds the jxs rows whose dq is the current area. Moving through the areas
 * reloads the dealers. The button and a double-click on a dealer both take the current dealer, and
 * the other button rejects the window.
 */
#include "pickers/jxsSelect.h"

#include "ui/datagrid.h"

#include <QPushButton>

// The picker only chooses; areas and dealers are kept in the dealer window.
// Stores of an area are listed with its dealers: the choice is by area alone.
TjxsSelectFrm::TjxsSelectFrm(db::Connection& conn, QWidget* parent)
    : ui::TwoListPicker(conn,
                        {QStringLiteral("TjxsSelectFrm"),
                         QStringLiteral("选择经销商"),
                         QStringLiteral("select area_name from area"),
                         {{QStringLiteral("地区"), QStringLiteral("area_name"), true, {}, 120}},
                         QStringLiteral("地区"),
                         QStringLiteral("select dq, mc from jxs where dq = ?"),
                         {{QStringLiteral("名称"), QStringLiteral("mc"), true, {}, 220},
                          {QStringLiteral("dq"), QStringLiteral("dq"), true, {}, 90}},
                         QStringLiteral("经销商"),
                         QStringLiteral("mc"),
                         2,
                         3,
                         {560, 380}},
                        parent) {
    // The dealer list follows the area row, so each change of the current area runs a fresh query
    // with that area as its parameter.
    connect(&areas(), &data::DataSet::currentRowChanged, this, &TjxsSelectFrm::adsAreaAfterScroll);
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, &TjxsSelectFrm::DBGrid2DblClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TjxsSelectFrm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TjxsSelectFrm::BitBtn2Click);
}

// Only the areas are loaded when the window shows; the dealers come through the row change
// connected above.
void TjxsSelectFrm::FormShow() { loadGroups(); }
void TjxsSelectFrm::adsAreaAfterScroll() { loadEntries(); }
// The button and the double-click take the same current dealer but pass different flags to
// takeCurrent.
void TjxsSelectFrm::BitBtn1Click() { takeCurrent(false); }
void TjxsSelectFrm::DBGrid2DblClick() { takeCurrent(true); }
void TjxsSelectFrm::BitBtn2Click() { reject(); }
