/*
 * Shows a Summary as a grid: one row per line of summary_.lines, then a totals row at index
 * lines.size(), so the row count is always one more than the lines. Both setSummary and sort
 * reorder only the lines, through sortLines with the column and order chosen last, which keeps the
 * totals row at the bottom. Every cell goes through cell(), which data() uses for the grid and
 * value() uses for the export layout by the field names in kColumns, so the grid and the export
 * always show the same figures.
 */
#include "reports/summarymodel.h"

#include <QFont>

#include <algorithm>

namespace reports {

namespace {

// One column's header text and the field name under which value() finds that column.
struct ColumnInfo {
    const char* header;
    const char* field; // of the export layout
};

// Indexed by the Column enum, so the entries must stay in the enum's order.
constexpr ColumnInfo kColumns[] = {
    {"货物型号", "xh"}, {"名称", "mc"},       {"类别", "type_name"}, {"在库", "zk"},
    {"入库", "rk"},     {"经销出库", "jxck"}, {"卖场销售", "mcxs"},  {"上次盘点", "scpd"},
};
static_assert(std::size(kColumns) == SummaryModel::ColumnCount);

// A line's value for one column: counts come back as integers, code, name and category as text,
// and an unknown column as an empty value.
db::Value figure(const ModelLine& l, int column) {
    switch (column) {
    case SummaryModel::Xh: return l.xh;
    case SummaryModel::Mc: return l.mc;
    case SummaryModel::TypeName: return l.typeName;
    case SummaryModel::InStock: return l.inStock;
    case SummaryModel::Received: return l.received;
    case SummaryModel::ToDealers: return l.toDealers;
    case SummaryModel::InStores: return l.inStores;
    // As a sortable day; a model never counted shows nothing.
    case SummaryModel::LastCounted:
        return l.lastCounted.isValid() ? db::Value(l.lastCounted.toString(QStringLiteral("yyyy-MM-dd"))) : db::Value();
    default: return {};
    }
}

// The four count columns, which depend on InStock through InStores being adjacent in the enum;
// these are right-aligned, sorted as numbers, open descending and are the only ones filled on the
// totals row.
bool isNumber(int column) { return column >= SummaryModel::InStock && column <= SummaryModel::InStores; }

} // namespace

SummaryModel::SummaryModel(QObject* parent) : QAbstractTableModel(parent) {}

void SummaryModel::setSummary(Summary summary) {
    beginResetModel();
    summary_ = std::move(summary);
    sortLines();
    endResetModel();
}

// Any row outside the lines, the totals row included, gives nullptr.
const ModelLine* SummaryModel::line(int row) const {
    return row >= 0 && row < static_cast<int>(summary_.lines.size()) ? &summary_.lines[row] : nullptr;
}

// The first line whose key matches exactly; an empty key finds the line of the units without a
// code.
int SummaryModel::rowOf(const QString& key) const {
    for (int r = 0; r < static_cast<int>(summary_.lines.size()); ++r) {
        if (summary_.lines[r].key == key)
            return r;
    }
    return -1;
}

// Rows past the totals row are empty; on the totals row, name, category and last stock-take stay
// blank.
db::Value SummaryModel::cell(int row, int column) const {
    if (const ModelLine* l = line(row))
        return figure(*l, column);
    if (row != static_cast<int>(summary_.lines.size()))
        return {};
    if (column == Xh)
        return QStringLiteral("合计");
    return isNumber(column) ? figure(summary_.totals, column) : db::Value();
}

// A field name not in kColumns gives an empty value.
db::Value SummaryModel::value(int row, const QString& field) const {
    for (int c = 0; c < ColumnCount; ++c) {
        if (field == QLatin1String(kColumns[c].field))
            return cell(row, c);
    }
    return {};
}

int SummaryModel::rowCount(const QModelIndex& parent) const {
    // Three models give four rows, the fourth being totals; an empty summary still has its totals
    // row.
    return parent.isValid() ? 0 : static_cast<int>(summary_.lines.size()) + 1;
}

int SummaryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SummaryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const bool totals = index.row() == static_cast<int>(summary_.lines.size());
    switch (role) {
    case Qt::DisplayRole: {
        const db::Value v = cell(index.row(), index.column());
        // Counts go out as integers so views format and compare them as numbers; everything else
        // as text.
        if (const qint64* n = v.ifInt())
            return *n;
        return v.toString();
    }
    case Qt::ToolTipRole: {
        // A code or name too long for its column is read whole here.
        const db::Value v = cell(index.row(), index.column());
        return v.ifInt() ? QVariant() : QVariant(v.toString());
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (isNumber(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::FontRole:
        if (totals) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default: return {};
    }
}

QVariant SummaryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kColumns[section].header);
    // A first click on a count puts the largest first.
    if (role == Qt::InitialSortOrderRole)
        return isNumber(section) ? Qt::DescendingOrder : Qt::AscendingOrder;
    return {};
}

// Persistent indexes, such as the selection, follow their lines: each one's key is noted before
// sorting and its new row is looked up afterwards.
void SummaryModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<QString> keys;
    for (const QModelIndex& i : before)
        keys.push_back(line(i.row()) ? line(i.row())->key : QString());
    sortLines();
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        // An index on the totals row keeps its row, which sorting never moves.
        const int row = line(before[i].row()) ? rowOf(keys[i]) : before[i].row();
        after << index(row, before[i].column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Count columns compare as integers, the others by locale-aware text, so dates in "yyyy-MM-dd"
// sort by day.
void SummaryModel::sortLines() {
    const int column = sortColumn_;
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // Ties keep a fixed order, by code, whichever way the column runs.
    const auto byCode = [](const ModelLine& a, const ModelLine& b) {
        const int c = a.xh.compare(b.xh, Qt::CaseInsensitive);
        // "ab" and "AB" are equal ignoring case, so the exact key decides between them.
        return c != 0 ? c < 0 : a.key < b.key;
    };
    std::sort(summary_.lines.begin(), summary_.lines.end(), [&](const ModelLine& a, const ModelLine& b) {
        int c = 0;
        if (isNumber(column)) {
            const qint64 x = figure(a, column).toInt(), y = figure(b, column).toInt();
            c = x < y ? -1 : x > y ? 1 : 0;
        } else {
            c = QString::localeAwareCompare(figure(a, column).toString(), figure(b, column).toString());
        }
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return byCode(a, b);
    });
}

} // namespace reports
