#pragma once

#include "db/value.h"
#include "reports/stocksummary.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace reports {

// The summary as a grid shows it: one row per model, then the totals row,
// which stays last whatever column the rows are sorted by.
class SummaryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Xh, Mc, TypeName, InStock, Received, ToDealers, InStores, LastCounted, ColumnCount };

    explicit SummaryModel(QObject* parent = nullptr);

    // Replaces the rows, sorted by the column and order chosen last.
    void setSummary(Summary summary);
    const Summary& summary() const { return summary_; }

    // The model line of a row; nullptr for the totals row.
    const ModelLine* line(int row) const;
    // The row of the line with this key, or -1.
    int rowOf(const QString& key) const;

    // A cell by the field names of the export layout ("xh", "zk", ...); the
    // totals row reads "合计" under the model code.
    db::Value value(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void sortLines();
    db::Value cell(int row, int column) const;

    Summary summary_;
    int sortColumn_ = InStock;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

// The totals row alone: the footer that stays in sight under the models.
class TotalsRow : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        return !parent.isValid() && row == sourceModel()->rowCount() - 1;
    }
};

} // namespace reports
