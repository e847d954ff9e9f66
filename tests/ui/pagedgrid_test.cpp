/*
 * Tests a paged data set whose keys arrive in the background while a grid model and a count box
 * show the part already known. PagedUnits writes n units to hwgl in one transaction and sets the
 * list to page by hwid with keys held back. The first test opens the list, checks a partial view,
 * then releases the keys and waits until all have arrived. The second test loads every key,
 * deletes a row on another connection, and checks how the model shows a row whose page was read
 * after the deletion.
 */
#include "data/dataset.h"
#include "support/testdb.h"
#include "ui/countbox.h"
#include "ui/gridmodel.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QThread>

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

struct PagedUnits {
    TestDb db;
    data::DataSet list{db.conn()};
    explicit PagedUnits(int n) {
        // All n inserts are committed together, before the list is opened.
        db::Transaction t(db.conn());
        for (int i = 0; i < n; ++i)
            db.conn().exec("insert into hwgl (hwmc, if_in) values (?, '入')", {QStringLiteral("空调-%1").arg(i)});
        t.commit();
        list.setSql("select * from hwgl order by hwid");
        list.setTable("hwgl", "hwid");
        // holdKeys keeps the remaining keys back until releaseKeys, so a test can see the list
        // before all 300 are known.
        list.setPaged(true, {.pageRows = 10, .pagesKept = 3, .firstScreen = 10, .holdKeys = true});
    }
    void waitForAllKeys() {
        list.releaseKeys();
        // Polls up to 1000 rounds of events and 2 ms sleeps, letting the background keys arrive.
        for (int spins = 0; !list.hasAllKeys() && spins < 1000; ++spins) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        ASSERT_TRUE(list.hasAllKeys());
    }
};

} // namespace

VELMORA_ON_EACH_ENGINE(PagedGrid);

// The grid grows as the keys come; the count taken meanwhile says it is not
// complete and becomes exact once every key is in.
TEST_P(PagedGrid, RowsComeAsTheKeysArriveAndTheCountSaysSoUntilAllAreIn) {
    PagedUnits u(300);
    ui::GridModel model(u.list, {{"序号", "hwid"}, {"货物型号", "hwmc"}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QCheckBox box("统计台数");
    ui::CountBox count(
        &box, [&] { return u.list.count(); }, "统计台数");
    // Following the list makes the box update as keys arrive, with no new click.
    count.follow(u.list);
    u.list.open();

    const int early = model.rowCount();
    ASSERT_GT(early, 0);
    ASSERT_LT(early, 300);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "空调-0");
    box.click();
    // A count taken before all keys are in is marked as not yet complete.
    EXPECT_EQ(box.text(), QStringLiteral("共%1台（统计中）").arg(early));

    u.waitForAllKeys();
    EXPECT_EQ(model.rowCount(), 300);
    EXPECT_EQ(box.text(), "共300台");
    EXPECT_EQ(model.data(model.index(299, 1)).toString(), "空调-299");
    box.click();
    EXPECT_EQ(box.text(), "统计台数");
    // With every key in, the next click gives the exact count at once.
    box.click(); // all in: exact at once
    EXPECT_EQ(box.text(), "共300台");
}

// A row another desk removed before its page was read shows its key, struck
// out in grey; the rows around it are as they were.
TEST_P(PagedGrid, ARowRemovedElsewhereShowsAsGone) {
    PagedUnits u(300);
    ui::GridModel model(u.list, {{"序号", "hwid"}, {"货物型号", "hwmc"}});
    u.list.open();
    u.list.waitForKeys();
    // Row index 249 holds hwid 250, since the rows come in hwid order from 1; its page is read
    // only after this delete.
    u.db.openAnother()->exec("delete from hwgl where hwid = 250");

    const QModelIndex gone = model.index(249, 1);
    EXPECT_EQ(model.data(model.index(249, 0)).toString(), "250");
    EXPECT_EQ(model.data(gone).toString(), "");
    // The missing row shows its key but no name, in grey with strike-out.
    EXPECT_EQ(model.data(gone, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_TRUE(model.data(gone, Qt::FontRole).value<QFont>().strikeOut());
    for (int r : {248, 250}) {
        EXPECT_EQ(model.data(model.index(r, 1)).toString(), QStringLiteral("空调-%1").arg(r));
        // Neighbouring rows keep their names and no foreground colour.
        EXPECT_FALSE(model.data(model.index(r, 1), Qt::ForegroundRole).isValid());
    }
}
