#pragma once

#include "ui/gridmodel.h"

#include <QPointer>
#include <QTableView>

namespace ui {

// A grid view kept in step with its list's current row: selecting a line moves
// the list there (storing the row left), and a row the list moves to is shown.
// In an editable grid, moving down past the last line starts a new row; a
// cell's text the list refuses stays in the open cell, on its row, as a
// refused box keeps its text; Return in a cell ends it and answers as the
// window's default button does.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    DataGrid(data::DataSet& list, std::vector<Column> columns, QWidget* parent = nullptr);

    using QTableView::edit;
    GridModel* gridModel() const { return model_; }
    data::DataSet& list() const { return list_; }
    void setReadOnly(bool ro);
    bool isReadOnly() const { return model_->isReadOnly(); }
    // Moving past the last line appends a row (editable grids only).
    void setAppendOnMovePastEnd(bool on) { appendPastEnd_ = on; }
    // A cell is open for typing.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Hands the open cell's text to the list and closes the cell; a refused
    // text stays in the cell, which keeps the focus: false then, and the
    // command that asked does nothing. The one way any code ends a cell.
    bool commitEditor();
    // The column where typing starts on a line: the first editable one.
    int firstTypedColumn() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QWidget* openEditor() const;
    void showListRow(int row);
    // Widens the date columns to a date with its time of day, once the list
    // has told which columns hold dates.
    void fitDateColumns();

    data::DataSet& list_;
    GridModel* model_;
    bool appendPastEnd_ = true;
    bool datesFitted_ = false;
    bool syncing_ = false;
    bool listChanging_ = false; // between the list's announcement of a row removed or inserted and its end
    QPointer<QWidget> refused_; // an open cell whose text the list refused
};

} // namespace ui
