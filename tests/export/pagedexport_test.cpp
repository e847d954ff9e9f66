#include "data/dataset.h"
#include "export/exporter.h"
#include "export/layouts.h"
#include "support/recording_sheet.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

VELMORA_ON_EACH_ENGINE(PagedExport);

// A list many times larger than the pages it keeps goes to the sheet whole and
// in order, cell for cell as the same list read whole, a row written through
// the list with its new values.
TEST_P(PagedExport, AListLargerThanThePagesKeptIsExportedWhole) {
    TestDb db;
    {
        db::Transaction t(db.conn());
        for (int i = 0; i < 450; ++i)
            db.conn().exec("insert into hwgl (hwmc, if_in, rkrq, khmc, jhid) values (?, ?, ?, ?, 1)",
                           {QStringLiteral("冰箱-%1").arg(i), i % 3 ? QStringLiteral("入") : QStringLiteral("出"),
                            QDateTime(QDate(2025, 1 + i % 12, 1 + i % 28), QTime(9, i % 60)),
                            i % 5 ? db::Value(QStringLiteral("客户%1").arg(i)) : db::Value()});
        t.commit();
    }
    const auto open = [&](data::DataSet& list, bool paged) {
        list.setSql("select * from hwgl where if_in = ? order by hwid", {QStringLiteral("入")});
        list.setTable("hwgl", "hwid");
        list.setPaged(paged, {.pageRows = 10, .pagesKept = 3, .firstScreen = 10, .holdKeys = true});
        list.open();
    };
    data::DataSet paged(db.conn()), whole(db.conn());
    open(paged, true);
    ASSERT_TRUE(paged.isPaged());
    ASSERT_FALSE(paged.hasAllKeys()); // the export takes the keys still to come
    paged.setCurrentRow(5);
    paged.setValue("khmc", "改过的客户");
    // A pending change is stored by the export first.
    RecordingSheet fromPages;
    exporting::exportList(paged, exporting::goodsListLayout(), fromPages);
    open(whole, false);
    ASSERT_FALSE(whole.isPaged());
    RecordingSheet fromWhole;
    exporting::exportList(whole, exporting::goodsListLayout(), fromWhole);

    EXPECT_EQ(fromPages.lastRow(), 3 + 300);
    EXPECT_EQ(fromPages.order, fromWhole.order);
    EXPECT_EQ(fromPages.cells, fromWhole.cells);
    EXPECT_EQ(whole.value(5, whole.fieldIndex("khmc")).toString(), "改过的客户");
}
