#pragma once

#include "data/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <vector>

namespace ui {

// One column of a grid: its header, the list's field it shows, whether it can
// be edited in place, and an optional pick list offered while editing.
struct Column {
    QString header;
    QString field;
    bool readOnly = false;
    QStringList pickList;
    int width = 0; // pixels; 0 takes a width from the header
    // Typed by a scanner: Latin input only, and the code's leading and
    // trailing blanks and control characters are dropped.
    bool scanned = false;
};

// A grid over a DataSet: row r of the model is row r of the list. The model only
// reads the rows the view asks for, so a list of a million rows shows at once.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(data::DataSet& list, std::vector<Column> columns, QObject* parent = nullptr);

    data::DataSet& list() const { return list_; }
    const Column& column(int c) const { return columns_[c]; }
    void setReadOnly(bool ro) { readOnly_ = ro; }
    bool isReadOnly() const { return readOnly_; }
    // False once the list is destroyed: a window's lists may go before its
    // grids, and an editor closing then must not reach them.
    bool hasList() const { return !alive_.isNull(); }
    // The list's field a column shows (-1: none), as found when the list last opened.
    int fieldOf(int column) const { return fields_[column]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Typing into a cell makes its row current (storing the row left) and puts
    // it into editing; errors go to the general error guard.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Whether the last text typed into a cell was refused (and said so).
    bool lastRefused() const { return refused_; }
    void forgetRefusal() { refused_ = false; }

private:
    void resolveFields();
    QVariant cell(const QModelIndex& index, int role) const;

    data::DataSet& list_;
    std::vector<Column> columns_;
    bool readOnly_ = false;
    QPointer<data::DataSet> alive_; // null once the list is destroyed
    std::vector<int> fields_;       // by column
    bool refused_ = false;
    int rows_ = 0;
};

} // namespace ui
