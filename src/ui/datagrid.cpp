#include "ui/datagrid.h"

#include "db/dates.h"
#include "ui/guard.h"
#include "ui/pending.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace ui {

// Offers a column's pick list as an editable drop-down; other text may be
// typed. A scanned column's cell takes Latin input only.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(DataGrid* grid, GridModel* model) : QStyledItemDelegate(grid), model_(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const Column& c = model_->column(index.column());
        QWidget* editor = nullptr;
        if (c.pickList.isEmpty()) {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        } else {
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->addItems(c.pickList);
            editor = box;
        }
        if (!editor)
            return nullptr;
        if (c.scanned)
            editor->setAttribute(Qt::WA_InputMethodEnabled, false);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    GridModel* model_;
};

namespace {

bool isEnter(const QKeyEvent* k) {
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Keys with which the view leaves the cell for another line or cell.
bool leavesCell(const QKeyEvent* k) {
    switch (k->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    case Qt::Key_Home:
    case Qt::Key_End: return k->modifiers() & Qt::ControlModifier;
    default: return false;
    }
}

} // namespace

DataGrid::DataGrid(data::DataSet& list, std::vector<Column> columns, QWidget* parent)
    : QTableView(parent), list_(list) {
    model_ = new GridModel(list, columns, this);
    setModel(model_);
    setItemDelegate(new GridDelegate(this, model_));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Fixed row heights: the view never measures rows, however many there are.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    // A text too long for its cell ends in "…" (its tooltip has it whole)
    // rather than breaking onto a second line the row has no room for.
    setWordWrap(false);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        // Never narrower than the header's own text.
        const int header = fontMetrics().horizontalAdvance(columns[c].header) + 24;
        const int w = columns[c].width > 0 ? std::max(columns[c].width, header) : std::max(70, header + 16);
        setColumnWidth(c, w);
    }
    // While the list takes a row out or puts one in, the view's own moves of
    // its current line are no moves of the user: they must not store or drop rows.
    for (auto begin : {&data::DataSet::aboutToRemoveRow, &data::DataSet::aboutToInsertRow})
        connect(&list_, begin, this, [this](int) { listChanging_ = true; });
    for (auto end : {&data::DataSet::rowRemoved, &data::DataSet::rowInserted})
        connect(&list_, end, this, [this](int) { listChanging_ = false; });
    connect(&list_, &data::DataSet::currentRowChanged, this, &DataGrid::showListRow);
    connect(&list_, &data::DataSet::resetDone, this, [this] {
        fitDateColumns();
        showListRow(list_.currentRow());
    });
    fitDateColumns();
    showListRow(list_.currentRow());
}

void DataGrid::fitDateColumns() {
    if (datesFitted_ || !model_->hasList() || !list_.isOpen())
        return;
    datesFitted_ = true;
    const QString widest = db::dates::toDisplay(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)));
    const int width = fontMetrics().horizontalAdvance(widest) + 16;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int f = model_->fieldOf(c);
        if (f >= 0 && list_.field(f).type == db::FieldType::DateTime && columnWidth(c) < width)
            setColumnWidth(c, width);
    }
}

void DataGrid::setReadOnly(bool ro) {
    model_->setReadOnly(ro);
    setEditTriggers(ro ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

int DataGrid::firstTypedColumn() const {
    if (isReadOnly())
        return 0;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const Column& col = model_->column(c);
        const int f = model_->hasList() ? model_->fieldOf(c) : -1;
        if (!col.readOnly && f >= 0 && !list_.field(f).lookup && !isColumnHidden(c))
            return c;
    }
    return 0;
}

void DataGrid::showListRow(int row) {
    if (syncing_ || !model_->hasList())
        return;
    syncing_ = true;
    // A grid first shown starts where typing goes, not on a number the user cannot change.
    const int col = currentIndex().isValid() ? currentIndex().column() : firstTypedColumn();
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clearSelection();
    } else {
        const QModelIndex idx = model_->index(row, col);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    syncing_ = false;
}

QWidget* DataGrid::openEditor() const {
    if (!isEditing())
        return nullptr;
    const QModelIndex at = currentIndex();
    return at.isValid() ? indexWidget(at) : nullptr;
}

bool DataGrid::commitEditor() {
    QWidget* editor = openEditor();
    if (!editor)
        return true;
    commitData(editor);
    if (refused_ == editor) {
        editor->setFocus();
        return false;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTableView::edit(index, trigger, event))
        return false;
    // Installed again after the delegate's own filter, so the grid hears
    // Return first: the delegate would commit the cell only after the event.
    if (QWidget* editor = indexWidget(index)) {
        editor->installEventFilter(this);
        if (auto* box = qobject_cast<QComboBox*>(editor); box && box->lineEdit())
            box->lineEdit()->installEventFilter(this);
    }
    return true;
}

void DataGrid::commitData(QWidget* editor) {
    model_->forgetRefusal();
    QTableView::commitData(editor);
    if (model_->lastRefused())
        refused_ = editor;
    else if (refused_ == editor)
        refused_ = nullptr;
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // A refused text stays in its open cell, on its row, until it is mended
    // or given up with Esc.
    if (editor && editor == refused_ && hint != QAbstractItemDelegate::RevertModelCache) {
        editor->setFocus();
        return;
    }
    if (editor == refused_)
        refused_ = nullptr;
    QTableView::closeEditor(editor, hint);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(e)) && isEditing()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (auto* box = w ? qobject_cast<QComboBox*>(w->parentWidget()) : nullptr; box && box->view()->isVisible())
            return QTableView::eventFilter(watched, e); // a choice from an open pick list first
        // One Return ends the cell and answers as the window's default button
        // does: the row is stored in one press. A refused text stays.
        if (commitEditor())
            pressDefault(window());
        return true;
    }
    return QTableView::eventFilter(watched, e);
}

void DataGrid::mousePressEvent(QMouseEvent* e) {
    // A click elsewhere in the grid while a refused text waits in its cell
    // (the refusal said as the cell lost the focus) stays there.
    if (refused_ && isEditing()) {
        refused_->setFocus();
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || listChanging_ || !model_->hasList() || !current.isValid() || current.row() == list_.currentRow())
        return;
    syncing_ = true;
    guard([&] { list_.setCurrentRow(current.row()); });
    syncing_ = false;
    // The list may have refused the move (a row it could not store) or moved
    // elsewhere (an untouched new row dropped): show where it really is.
    if (list_.currentRow() != current.row())
        QMetaObject::invokeMethod(
            this, [this] { showListRow(list_.currentRow()); }, Qt::QueuedConnection);
}

void DataGrid::keyPressEvent(QKeyEvent* e) {
    // Leaving a cell for another line hands its text over first: refused, it
    // stays where it is.
    if (isEditing() && leavesCell(e) && !commitEditor()) {
        e->accept();
        return;
    }
    const bool down = e->key() == Qt::Key_Down && e->modifiers() == Qt::NoModifier;
    if (down && appendPastEnd_ && !isReadOnly() && model_->hasList() && list_.isOpen() &&
        (list_.count() == 0 || list_.currentRow() == list_.count() - 1)) {
        // Moving past the last line: an untouched new row stays the only one.
        if (!(list_.state() == data::State::Insert && !list_.isModified()))
            guard([&] { list_.append(); });
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

} // namespace ui
