#include "ui/gridmodel.h"

#include "core/text.h"
#include "ui/guard.h"

#include <QColor>
#include <QFont>

namespace ui {

GridModel::GridModel(data::DataSet& list, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), list_(list), columns_(std::move(columns)), alive_(&list), rows_(list.count()) {
    resolveFields();
    connect(&list_, &QObject::destroyed, this, [this] {
        beginResetModel();
        rows_ = 0;
        endResetModel();
    });
    connect(&list_, &data::DataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(&list_, &data::DataSet::resetDone, this, [this] {
        resolveFields();
        rows_ = list_.count();
        endResetModel();
    });
    connect(&list_, &data::DataSet::aboutToInsertRow, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(&list_, &data::DataSet::rowInserted, this, [this](int) {
        rows_ = list_.count();
        endInsertRows();
    });
    // A paged list's rows come at its end as its keys arrive.
    connect(&list_, &data::DataSet::aboutToAddRows, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&list_, &data::DataSet::rowsAdded, this, [this] {
        rows_ = list_.count();
        endInsertRows();
    });
    connect(&list_, &data::DataSet::aboutToRemoveRow, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(&list_, &data::DataSet::rowRemoved, this, [this](int) {
        rows_ = list_.count();
        endRemoveRows();
    });
    connect(&list_, &data::DataSet::rowChanged, this, [this](int r) {
        if (columns_.empty() || rows_ == 0)
            return;
        if (r < 0 || r >= rows_) // a looked-up caption changed: every row may show another text
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        else
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// A list's fields change only when it opens: each cell then reads its field by index.
void GridModel::resolveFields() {
    fields_.clear();
    for (const Column& c : columns_)
        fields_.push_back(list_.fieldIndex(c.field));
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || !alive_)
        return {};
    // A paged list reads its rows as they are painted: a read that fails (the
    // server gone) leaves the cell empty, and the next command says why.
    try {
        return cell(index, role);
    } catch (const std::exception& e) {
        qWarning("row %d not read: %s", index.row(), e.what());
        return {};
    }
}

QVariant GridModel::cell(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return list_.displayText(index.row(), fieldOf(index.column()));
    // The whole text of a cell too narrow to show it.
    if (role == Qt::ToolTipRole) {
        const QString text = list_.displayText(index.row(), fieldOf(index.column()));
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    // A row another desk removed since the list read its key: struck out in grey.
    if (role == Qt::ForegroundRole && list_.isGone(index.row()))
        return QColor(Qt::gray);
    if (role == Qt::FontRole && list_.isGone(index.row())) {
        QFont f;
        f.setStrikeOut(true);
        return f;
    }
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section < columnCount() ? columns_[section].header : QVariant();
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !alive_)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int field = fieldOf(index.column());
    if (!readOnly_ && !columns_[index.column()].readOnly && field >= 0 && !list_.field(field).lookup)
        f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!alive_ || !index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int field = fieldOf(index.column());
    const QString typed = columns_[index.column()].scanned ? core::trimmed(value.toString()) : value.toString();
    refused_ = false;
    if (index.row() == list_.currentRow() && list_.displayText(index.row(), field) == typed && !list_.isEditing())
        return true; // nothing typed: leave the row as it is
    refused_ = !guard([&] {
        // Only a move to another row: "moving" to an untouched new row would drop it.
        if (index.row() != list_.currentRow())
            list_.setCurrentRow(index.row());
        if (list_.currentRow() != index.row())
            return;
        list_.setText(field, typed);
    });
    return !refused_;
}

} // namespace ui
