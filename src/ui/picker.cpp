/*
 * A dialog with two read-only grids: groups on the left and the entries of the current group on
 * the right. On first show, loadGroups opens the right list empty, with the right columns, and
 * then opens the groups. Making a group current reads its entries through loadEntries, which binds
 * the group's first-column value into rightSql. takeCurrent stores the entry's result field,
 * passes it to the subclass's chose and accepts the dialog. Every database step runs inside guard,
 * so an error is shown rather than escaping the dialog.
 */
#include "ui/picker.h"

#include "ui/datagrid.h"
#include "ui/forms.h"
#include "ui/guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// The right list before a group is current: the same columns, no rows.
QString noEntries(const QString& rightSql) {
    // The condition 1=2 keeps the query's columns and returns no rows.
    return QStringLiteral("select * from (%1) as entries where 1=2").arg(rightSql);
}

} // namespace

TwoListPicker::TwoListPicker(db::Connection& conn, PickerSetup setup, QWidget* parent)
    : ui::Dialog(parent), setup_(std::move(setup)), left_(conn, this), right_(conn, this) {
    setObjectName(setup_.objectName);
    setWindowTitle(setup_.title);

    DBGrid1 = new DataGrid(left_, setup_.leftColumns, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(setup_.leftName);
    DBGrid1->setReadOnly(true);
    DBGrid2 = new DataGrid(right_, setup_.rightColumns, this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setAccessibleName(setup_.rightName);
    DBGrid2->setReadOnly(true);

    // As the default button, Enter presses it through pressDefault.
    BitBtn1 = button(QStringLiteral("确定"), QStringLiteral("BitBtn1"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = button(QStringLiteral("退出"), QStringLiteral("BitBtn2"), this);

    auto* lists = new QHBoxLayout;
    lists->addWidget(DBGrid1, setup_.leftStretch);
    lists->addWidget(DBGrid2, setup_.rightStretch);
    auto* buttons = rightAligned({BitBtn1, BitBtn2});
    auto* top = new QVBoxLayout(this);
    top->addLayout(lists);
    top->addLayout(buttons);
    resize(setup_.size);
}

TwoListPicker::~TwoListPicker() = default;

void TwoListPicker::loadGroups() {
    guard([&] {
        // The right set is closed before its query changes, and is opened empty so its grid has
        // columns before any group is current.
        right_.close();
        // A null value fills the single "?" that rightSql carries.
        right_.setSql(noEntries(setup_.rightSql), {db::Value()});
        right_.open();
        left_.setSql(setup_.leftSql);
        left_.open(); // makes the first group current, which loads its entries
    });
}

void TwoListPicker::loadEntries() {
    guard([&] {
        // With no current group, the right list keeps what it showed.
        if (!left_.isOpen() || left_.isEmpty())
            return;
        // The group is a bound value: a quote in it is just a character.
        right_.setSql(setup_.rightSql, {left_.value(setup_.leftColumns.front().field)});
        right_.open();
    });
}

QString TwoListPicker::currentEntry() const {
    if (!right_.isOpen() || right_.isEmpty())
        return {};
    return right_.value(setup_.resultField).toString();
}

void TwoListPicker::takeCurrent(bool requireEntry) {
    guard([&] {
        // Empty when no entry is current.
        const QString value = currentEntry();
        // When requireEntry is false, an empty value is accepted, so chosen() reads empty after an
        // OK.
        if (requireEntry && value.isEmpty())
            return;
        // chosen_ is set before chose and accept, so a caller reading chosen() after the modal run
        // sees it.
        chosen_ = value;
        chose(value);
        accept();
    });
}

} // namespace ui
