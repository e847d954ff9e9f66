// What the shared widgets show of long values: dates with their time of day,
// long names and addresses.
#include "db/dates.h"
#include "support/scripted.h"
#include "support/testdb.h"
#include "ui/datagrid.h"
#include "ui/fieldlink.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>

#include <gtest/gtest.h>

using testing_support::ScriptedPrompter;
using testing_support::TestDb;

namespace {

// Two goods units as the lists hold them: dates at a time of day, a long
// customer and a long address.
struct Units {
    TestDb db;
    ScriptedPrompter prompts;
    data::DataSet list{db.conn()};
    const QDateTime issued{QDate(2025, 12, 28), QTime(23, 59, 58)};
    const QString customer = "杭州银泰百货武林店数码卖场:欧阳晓明";
    const QString address = "浙江省杭州市西湖区文三路259号昌地火炬大厦1号楼15层1501室";

    Units() {
        db.conn().exec("insert into hwgl (hwmc, rkrq, ckrq, khmc, khaddress) values (?, ?, ?, ?, ?), ('P27h-20', ?, "
                       "null, null, null)",
                       {"ZHAOYANG-E14-R5", QDate(2025, 3, 1), issued, customer, address, QDate(2025, 3, 2)});
        list.setSql("select * from hwgl order by hwid");
        list.setTable("hwgl", "hwid");
    }
};

} // namespace

// A date column holds a date with its time of day whole, whatever width the
// window gave it; a text too long for its cell ends in "…" on its one line
// and shows whole as its tooltip.
TEST(LongValues, DatesFitWithTheirTimeAndLongTextsAreElidedWithTheWholeAsTooltip) {
    Units u;
    ui::DataGrid grid(u.list, {{"货物型号", "hwmc", true, {}, 60},
                               {"出库日期", "ckrq", true, {}, 80},
                               {"客户名称", "khmc", true, {}, 90},
                               {"入库日期", "rkrq", true, {}, 80}});
    u.list.open(); // the grid learns which columns hold dates when the list is read
    grid.resize(900, 200);
    grid.show();
    QApplication::processEvents();

    const QString shown = db::dates::toDisplay(u.issued);
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), shown);
    for (int dateColumn : {1, 3})
        EXPECT_GE(grid.columnWidth(dateColumn), grid.fontMetrics().horizontalAdvance(shown) + 8) << dateColumn;
    EXPECT_EQ(grid.columnWidth(2), 90); // a text column keeps the width it was given
    EXPECT_FALSE(grid.wordWrap());      // "ZHAOYANG-" alone on a line the row has no room for
    EXPECT_EQ(grid.model()->index(0, 2).data(Qt::ToolTipRole).toString(), u.customer);
    EXPECT_FALSE(grid.model()->index(1, 2).data(Qt::ToolTipRole).isValid()); // nothing to tell
}

// A box bound to a field shows a long value from its start, as the user reads
// it, not scrolled to its end where typing would go on.
TEST(LongValues, BoundBoxesShowALongValueFromItsStart) {
    Units u;
    u.list.open();
    QLineEdit address;
    QComboBox customer;
    customer.setEditable(true);
    for (QWidget* box : {static_cast<QWidget*>(&address), static_cast<QWidget*>(&customer)})
        box->setFixedWidth(120); // far narrower than the texts
    ui::FieldLink::bind(&address, u.list, "khaddress");
    ui::FieldLink::bind(&customer, u.list, "khmc");
    address.show();
    customer.show();
    u.list.setCurrentRow(1);
    u.list.setCurrentRow(0);
    QApplication::processEvents();

    EXPECT_EQ(address.text(), u.address);
    EXPECT_EQ(address.cursorPosition(), 0);
    EXPECT_EQ(customer.currentText(), u.customer);
    EXPECT_EQ(customer.lineEdit()->cursorPosition(), 0);
}
