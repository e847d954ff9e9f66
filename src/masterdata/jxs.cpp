/*
 * Builds the dealer and store window from two datasets over the same jxs table, split by the type
 * column. Each dataset is shown on its own tab page, which buildPage makes with a grid, an Excel
 * button and the standard maintenance buttons. Each page's buttons go to their own slots, and
 * those slots run add, exportPage or the masterdata row functions with that page's dataset.
 * FormShow, run through firstShow, opens both datasets. Every action first commits the grid's open
 * cell editor and does nothing further if that returns false.
 */
#include "masterdata/jxs.h"

#include "core/codes.h"
#include "core/schema.h"
#include "export/exporter.h"
#include "masterdata/maintenance.h"
#include "ui/datagrid.h"
#include "ui/forms.h"
#include "ui/guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using core::codes::kDealer;
using core::codes::kStore;

} // namespace

TjxsFrm::TjxsFrm(db::Connection& conn, QWidget* parent) : ui::Dialog(parent), adsJxs_(conn, this), adsMc_(conn, this) {
    setObjectName(QStringLiteral("TjxsFrm"));
    setWindowTitle(QStringLiteral("经销商及卖场管理"));

    adsJxs_.setObjectName(QStringLiteral("adsJxs"));
    // Every type but a store's counts as a dealer here.
    adsJxs_.setSql(QStringLiteral("select * from jxs where type <> ?"), {kStore});
    adsJxs_.setTable(QStringLiteral("jxs"), QStringLiteral("id"));
    // A new dealer row gets kDealer as soon as it is inserted, so it is stored with a type that
    // this page's filter keeps.
    adsJxs_.afterInsert = [](data::DataSet& l) { l.setValue(QStringLiteral("type"), kDealer); };

    adsMc_.setObjectName(QStringLiteral("adsMc"));
    adsMc_.setSql(QStringLiteral("select * from jxs where type = ?"), {kStore});
    adsMc_.setTable(QStringLiteral("jxs"), QStringLiteral("id"));
    // Same table and key as the dealers, with the opposite condition on type, and the same
    // stamping of the page's type on each new row.
    adsMc_.afterInsert = [](data::DataSet& l) { l.setValue(QStringLiteral("type"), kStore); };

    pcJxs = new QTabWidget(this);
    pcJxs->setObjectName(QStringLiteral("pcJxs"));
    pcJxs->addTab(buildPage(dealersPage_, adsJxs_, QStringLiteral("Jx"), QStringLiteral("经销商")),
                  QStringLiteral("经销商"));
    pcJxs->addTab(buildPage(storesPage_, adsMc_, QStringLiteral("Mc"), QStringLiteral("卖场")), QStringLiteral("卖场"));
    pcJxs->widget(0)->setObjectName(QStringLiteral("pgDealers"));
    pcJxs->widget(1)->setObjectName(QStringLiteral("pgStores"));
    pcJxs->setCurrentIndex(0);

    auto* top = new QVBoxLayout(this);
    top->addWidget(pcJxs);
    ui::sizeWithinScreen(this, 1180, 480);
    // The dealers' list is edited in place: the focus starts there, not on the page tabs.
    dealersPage_.grid->setFocus();

    connect(dealersPage_.excel, &QPushButton::clicked, this, &TjxsFrm::btnExcelJxClick);
    connect(dealersPage_.add, &QPushButton::clicked, this, &TjxsFrm::btnAddJxClick);
    connect(dealersPage_.del, &QPushButton::clicked, this, &TjxsFrm::btnDelJxClick);
    connect(dealersPage_.save, &QPushButton::clicked, this, &TjxsFrm::btnSaveJxClick);
    connect(dealersPage_.close, &QPushButton::clicked, this, &TjxsFrm::reject);
    connect(storesPage_.excel, &QPushButton::clicked, this, &TjxsFrm::btnExcelMcClick);
    connect(storesPage_.add, &QPushButton::clicked, this, &TjxsFrm::btnAddMcClick);
    connect(storesPage_.del, &QPushButton::clicked, this, &TjxsFrm::btnDelMcClick);
    connect(storesPage_.save, &QPushButton::clicked, this, &TjxsFrm::btnSaveMcClick);
    connect(storesPage_.close, &QPushButton::clicked, this, &TjxsFrm::reject);
}

QWidget* TjxsFrm::buildPage(Page& page, data::DataSet& list, const QString& suffix, const QString& caption) {
    auto* w = new QWidget(this);
    page.list = &list;
    // Both pages share these columns. Only 地区 gets a list of choices, which comes from
    // core::schema::regions().
    page.grid = new ui::DataGrid(list,
                                 {{QStringLiteral("名称"), QStringLiteral("mc"), false, {}, 190},
                                  {QStringLiteral("联系人"), QStringLiteral("linker"), false, {}, 80},
                                  {QStringLiteral("手机"), QStringLiteral("mobile"), false, {}, 110},
                                  {QStringLiteral("电话"), QStringLiteral("tel"), false, {}, 110},
                                  {QStringLiteral("地址"), QStringLiteral("addr"), false, {}, 360},
                                  {QStringLiteral("地区"), QStringLiteral("dq"), false, core::schema::regions(), 70},
                                  {QStringLiteral("备注"), QStringLiteral("bz"), false, {}, 0}},
                                 w);
    // The suffix keeps the two pages' objects apart by name. "Jx" gives dbgJx and btnExcelJx here,
    // and btnAddJx, btnDelJx, btnSaveJx and btnCloseJx from makeButtons.
    page.grid->setObjectName(QStringLiteral("dbg") + suffix);
    page.grid->setAccessibleName(caption);
    page.excel = ui::button(QStringLiteral("Excel"), QStringLiteral("btnExcel") + suffix, w);
    const masterdata::Buttons b = masterdata::makeButtons(w, suffix);
    page.add = b.add;
    page.del = b.del;
    page.save = b.save;
    page.close = b.close;

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(page.excel);
    buttons->addStretch();
    buttons->addWidget(page.add);
    buttons->addWidget(page.del);
    buttons->addWidget(page.save);
    buttons->addWidget(page.close);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(page.grid, 1);
    layout->addLayout(buttons);
    return w;
}

void TjxsFrm::FormShow() {
    ui::guard([&] {
        // Both lists are opened together, so switching tabs loads nothing. The first tab is
        // selected again each time this runs.
        adsJxs_.open();
        adsMc_.open();
        pcJxs->setCurrentIndex(0);
    });
}

void TjxsFrm::add(Page& page) {
    ui::guard([&] {
        // commitEditor first writes a cell still being typed into the dataset. If it returns
        // false, no row is added.
        if (!page.grid->commitEditor())
            return;
        masterdata::addRow(*page.list);
        // The grid's cursor goes to the dataset's current row at column 0 (名称), so typing starts
        // in the name.
        page.grid->setFocus();
        page.grid->setCurrentIndex(page.grid->model()->index(page.list->currentRow(), 0));
    });
}

void TjxsFrm::exportPage(Page& page, const exporting::Layout& layout) {
    ui::guard([&] {
        // The cell being typed is committed to the dataset before the dataset is exported.
        if (!page.grid->commitEditor())
            return;
        exporting::exportToSpreadsheet(this, *page.list, layout);
    });
}

void TjxsFrm::btnAddJxClick() { add(dealersPage_); }

void TjxsFrm::btnDelJxClick() {
    ui::guard([&] {
        if (!dealersPage_.grid->commitEditor())
            return;
        // Passing true means a closed or empty dealer list returns without the confirm prompt.
        // Otherwise deleteRow asks before removing the current row.
        masterdata::deleteRow(adsJxs_, true);
    });
}

void TjxsFrm::btnSaveJxClick() {
    ui::guard([&] {
        if (!dealersPage_.grid->commitEditor())
            return;
        // Passing false means Save does not skip a closed or empty list. saveRow starts editing if
        // no edit is under way, then posts.
        masterdata::saveRow(adsJxs_, false);
    });
}

void TjxsFrm::btnExcelJxClick() { exportPage(dealersPage_, exporting::dealerListLayout()); }

void TjxsFrm::btnAddMcClick() { add(storesPage_); }

void TjxsFrm::btnDelMcClick() {
    ui::guard([&] {
        if (!storesPage_.grid->commitEditor())
            return;
        // Same steps as the dealer page's delete, on the store dataset.
        masterdata::deleteRow(adsMc_, true);
    });
}

void TjxsFrm::btnSaveMcClick() {
    ui::guard([&] {
        if (!storesPage_.grid->commitEditor())
            return;
        // Same steps as the dealer page's save, on the store dataset.
        masterdata::saveRow(adsMc_, false);
    });
}

void TjxsFrm::btnExcelMcClick() { exportPage(storesPage_, exporting::storeListLayout()); }
