#pragma once

#include <QString>

#include <vector>

namespace exporting {

// One column of an exported sheet: its header text and the list field that fills it.
struct LayoutColumn {
    QString header;
    QString field;
};

// What an export writes: the title (cell D1) and the columns, left to right.
struct Layout {
    QString title;
    std::vector<LayoutColumn> columns;
};

const Layout& goodsListLayout();   // "仓库查询统计"
const Layout& storeSalesLayout();  // "买场销售查询统计"
const Layout& dealerListLayout();  // "经销商信息"
const Layout& storeListLayout();   // "卖场信息"
const Layout& unitHistoryLayout(); // "货物履历"
// One row per model and a totals row; the figures are counts of units.
const Layout& stockSummaryLayout(); // "库存汇总"
// The units taken back from one opening of the returns window.
const Layout& returnsLayout(); // "退货"
// One count's lines: the books at its start and at its end, counted, the difference.
const Layout& stockTakeLayout(); // "盘点"

} // namespace exporting
