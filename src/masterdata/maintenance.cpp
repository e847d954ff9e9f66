/*
 * Provides the shared parts of the master-data windows: the four standard buttons, the add, delete
 * and save steps on a dataset, and MaintenanceFrm. MaintenanceFrm is a dialog that owns one
 * dataset, list_, and its button handlers run those steps on it. Subclasses set list_'s statement
 * and table, may set grid_ and skipWhenEmpty_, and override loadLists, checkSave and focusNewRow.
 * FormShow calls loadLists. Save runs in this order: commitEditor, the empty-list test, checkSave,
 * then saveRow.
 */
#include "masterdata/maintenance.h"

#include "ui/datagrid.h"
#include "ui/forms.h"
#include "ui/guard.h"
#include "ui/prompter.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace masterdata {

Buttons makeButtons(QWidget* parent, const QString& nameSuffix) {
    Buttons b;
    b.add = ui::button(QStringLiteral("增加 &a"), QStringLiteral("btnAdd") + nameSuffix, parent);
    b.del = ui::button(QStringLiteral("删除 &d."), QStringLiteral("btnDel") + nameSuffix, parent);
    b.save = ui::button(QStringLiteral("保存 &s."), QStringLiteral("btnSave") + nameSuffix, parent);
    b.close = ui::closeButton(QStringLiteral("退出 &e."), QStringLiteral("btnClose") + nameSuffix, parent);
    return b;
}

void addRow(data::DataSet& list) { list.append(); }

void deleteRow(data::DataSet& list, bool skipWhenEmpty) {
    // With skipWhenEmpty set, a closed list or one without rows returns before the prompt. Without
    // it, the prompt appears and remove() runs on whatever list is given.
    if (skipWhenEmpty && (!list.isOpen() || list.count() == 0))
        return;
    if (!ui::prompter().confirm(QStringLiteral("确认要删除此条记录吗?")))
        return;
    list.remove();
}

void saveRow(data::DataSet& list, bool skipWhenEmpty) {
    if (skipWhenEmpty && (!list.isOpen() || list.count() == 0))
        return;
    // A row not being edited is stored unchanged; on an empty list edit()
    // starts a new row, so Save stores one holding only its presets.
    if (!list.isEditing())
        list.edit();
    list.post();
}

MaintenanceFrm::MaintenanceFrm(db::Connection& conn, const QString& className, const QString& title, QWidget* parent)
    : ui::Dialog(parent), conn_(conn), list_(conn, this) {
    setObjectName(className);
    setWindowTitle(title);
    // Called without a suffix because these are the window's only maintenance buttons.
    const Buttons b = makeButtons(this);
    btnAdd = b.add;
    btnDel = b.del;
    btnSave = b.save;
    btnClose = b.close;
    connect(btnAdd, &QPushButton::clicked, this, &MaintenanceFrm::btnAddClick);
    connect(btnDel, &QPushButton::clicked, this, &MaintenanceFrm::btnDelClick);
    connect(btnSave, &QPushButton::clicked, this, &MaintenanceFrm::btnSaveClick);
    // Esc rejects the dialog as well; what was not stored is dropped with the window.
    connect(btnClose, &QPushButton::clicked, this, &MaintenanceFrm::reject);
}

QHBoxLayout* MaintenanceFrm::buttonRow() { return ui::rightAligned({btnAdd, btnDel, btnSave, btnClose}); }

void MaintenanceFrm::FormShow() {
    ui::guard([&] { loadLists(); });
}

void MaintenanceFrm::loadLists() { list_.open(); }

void MaintenanceFrm::focusNewRow() {
    if (!grid_)
        return;
    grid_->setFocus();
    const int row = list_.currentRow();
    // A negative row means there is no current row, so only the focus is moved.
    if (row < 0)
        return;
    auto* m = grid_->model();
    int col = 0;
    // Stops at the first editable column, or at the last column whatever its flags. For example,
    // with columns 0 and 1 not editable and column 2 editable, col ends at 2.
    while (col < m->columnCount() - 1 && !(m->flags(m->index(row, col)) & Qt::ItemIsEditable))
        ++col;
    grid_->setCurrentIndex(m->index(row, col));
}

void MaintenanceFrm::btnAddClick() {
    ui::guard([&] {
        // A window that never sets grid_ has no cell editor to commit, so the commit step is
        // skipped.
        if (grid_ && !grid_->commitEditor())
            return;
        addRow(list_);
        focusNewRow();
    });
}

void MaintenanceFrm::btnDelClick() {
    ui::guard([&] {
        if (grid_ && !grid_->commitEditor())
            return;
        deleteRow(list_, skipWhenEmpty_);
    });
}

void MaintenanceFrm::btnSaveClick() {
    ui::guard([&] {
        if (grid_ && !grid_->commitEditor())
            return;
        // Tested here as well as in saveRow, so that checkSave does not run on a list with nothing
        // to save.
        if (skipWhenEmpty_ && (!list_.isOpen() || list_.count() == 0))
            return;
        // A checkSave that throws data::Abort stops the handler here, before saveRow posts
        // anything.
        checkSave();
        saveRow(list_, skipWhenEmpty_);
    });
}

} // namespace masterdata
