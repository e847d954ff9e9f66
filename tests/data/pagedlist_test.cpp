#include "data/dataset.h"
#include "data/pagedrows.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>
#include <vector>

using data::DataSet;
using testing_support::TestDb;

namespace {

// Small pages, few kept and the keys after the first screen held: a list of a
// few hundred rows is far larger than what it holds, and its keys are still
// coming after it opens.
const data::Paging kSmall{.pageRows = 10, .pagesKept = 3, .firstScreen = 10, .holdKeys = true};

// Units 型号-000.. in hwid order, hwid 1..n.
struct Units {
    TestDb db;
    DataSet list{db.conn()};
    explicit Units(int n) {
        db::Transaction t(db.conn());
        for (int i = 0; i < n; ++i)
            db.conn().exec("insert into hwgl (hwmc, if_in, jhid) values (?, '入', 1)",
                           {QStringLiteral("型号-%1").arg(i, 3, 10, QLatin1Char('0'))});
        t.commit();
        list.setSql("select * from hwgl order by hwid");
        list.setTable("hwgl", "hwid");
        list.setPaged(true, kSmall);
        list.open();
    }
    QString text(int row, const char* field) const { return list.value(row, list.fieldIndex(field)).toString(); }
    QString stored(qint64 hwid, const char* field) {
        return db.conn().scalar(QStringLiteral("select %1 from hwgl where hwid = ?").arg(field), {hwid}).toString();
    }
};

QString model(int i) { return QStringLiteral("型号-%1").arg(i, 3, 10, QLatin1Char('0')); }

} // namespace

// Positions and keys after every kind of change, against a plain vector.
TEST(KeyRuns, PositionsFollowPushesErasesAndTruncation) {
    data::KeyRuns runs;
    std::vector<qint64> plain;
    const auto push = [&](qint64 k) {
        runs.push(k);
        plain.push_back(k);
    };
    for (qint64 k : {5, 6, 7, 8, 9, 20, 22, 23, 24, 100})
        push(k);
    EXPECT_EQ(runs.runCount(), 4u);
    struct Step {
        const char* what;
        bool truncate;
        qint64 pos; // erased, or the size truncated to
    } steps[] = {
        {"middle of a run", false, 2},     {"first of a run", false, 0}, {"last of a run", false, 2},
        {"a run of one", false, 2},        {"the last key", false, 5},   {"truncated inside a run", true, 4},
        {"truncated to nothing", true, 0},
    };
    for (const Step& s : steps) {
        if (s.truncate) {
            runs.truncate(s.pos);
            plain.resize(s.pos);
        } else {
            runs.erase(s.pos);
            plain.erase(plain.begin() + s.pos);
        }
        ASSERT_EQ(runs.size(), static_cast<qint64>(plain.size())) << s.what;
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_EQ(runs.at(static_cast<qint64>(i)), plain[i]) << s.what << " at " << i;
    }
    push(3); // keys need not grow: a run begins anew
    push(4);
    push(2);
    EXPECT_EQ(runs.at(0), 3);
    EXPECT_EQ(runs.at(2), 2);
}

VELMORA_ON_EACH_ENGINE(PagedLists);

// Scrolled to the end and back with edits on far pages: the rows written keep
// the values written, a page read again shows the file as it is now.
TEST_P(PagedLists, ALongListScrolledToTheEndAndBackKeepsItsEdits) {
    Units u(250);
    ASSERT_TRUE(u.list.isPaged());
    EXPECT_FALSE(u.list.hasAllKeys());
    EXPECT_LT(u.list.count(), 250);
    EXPECT_EQ(u.text(0, "hwmc"), model(0));

    // Down to the end as a grid does (each row read as it is shown); the walk
    // goes on past the keys in so far.
    int walked = 0;
    for (u.list.first(); !u.list.eof(); u.list.next())
        EXPECT_EQ(u.list.value("hwmc").toString(), model(walked++));
    EXPECT_EQ(walked, 250);
    EXPECT_TRUE(u.list.hasAllKeys());

    u.list.setCurrentRow(200);
    u.list.setValue("remark", "远处改");
    u.list.setCurrentRow(249); // stores row 200
    u.list.setValue("remark", "末尾改");
    u.list.first(); // stores row 249
    u.list.setValue("remark", "开头改");
    u.list.setCurrentRow(1);
    // Another desk changes a row whose page went long ago.
    u.db.openAnother()->exec("update hwgl set hwmc = '别处改' where hwid = 121");

    for (int r = 249; r >= 0; --r) {
        const char* remark = r == 200 ? "远处改" : r == 249 ? "末尾改" : r == 0 ? "开头改" : "";
        EXPECT_EQ(u.text(r, "remark"), QString::fromUtf8(remark)) << r;
        EXPECT_EQ(u.text(r, "hwmc"), r == 120 ? QStringLiteral("别处改") : model(r)) << r;
    }
    EXPECT_EQ(u.stored(201, "remark"), "远处改");
    EXPECT_EQ(u.stored(250, "remark"), "末尾改");
    EXPECT_EQ(u.stored(1, "remark"), "开头改");
}

// A row another desk removes while the list is open: read before, it shows as
// read; read after, it is gone (its key only). Either way a write of it is
// refused, touches nothing, and the row leaves the list.
TEST_P(PagedLists, ARowRemovedAtAnotherDeskIsGoneAndRefusedForWriting) {
    Units u(250);
    u.list.waitForKeys();
    ASSERT_EQ(u.list.count(), 250);
    const int remark = u.list.fieldIndex("remark");
    auto other = u.db.openAnother();
    other->exec("delete from hwgl where hwid in (3, 201)");

    EXPECT_FALSE(u.list.isGone(2));
    EXPECT_EQ(u.text(2, "hwmc"), model(2)); // the first screen, as read
    EXPECT_TRUE(u.list.isGone(200));
    EXPECT_EQ(u.list.value(200, u.list.fieldIndex("hwid")).toInt(), 201);
    EXPECT_TRUE(u.list.value(200, u.list.fieldIndex("hwmc")).isNull());

    u.list.setCurrentRow(200);
    EXPECT_THROW(u.list.remove(), data::StaleRow);
    EXPECT_EQ(u.list.count(), 249);
    EXPECT_EQ(u.text(200, "hwmc"), model(201)); // the next row moved up
    u.list.setCurrentRow(2);
    u.list.setValue(remark, "改");
    EXPECT_THROW(u.list.post(), data::StaleRow);
    EXPECT_EQ(u.list.count(), 248);
    EXPECT_EQ(u.text(2, "hwmc"), model(3));
    EXPECT_EQ(u.db.conn().scalar("select count(*) from hwgl").toInt(), 248);
    EXPECT_EQ(u.db.conn().scalar("select count(*) from hwgl where remark is not null").toInt(), 0);

    // Changed elsewhere after its page was read: the write compares with what is shown.
    EXPECT_EQ(u.text(130, "remark"), "");
    other->exec("update hwgl set remark = '别处' where hwid = ?", {u.list.value(130, 0).toInt()});
    u.list.setCurrentRow(130);
    u.list.setValue(remark, "这里");
    EXPECT_THROW(u.list.post(), data::StaleRow);
    EXPECT_EQ(u.text(130, "remark"), "别处");
}

// Keys come from the event loop; a row added elsewhere after the opening is
// not in the list.
TEST_P(PagedLists, KeysArriveFromTheEventLoopUpToTheOpening) {
    Units u(0);
    {
        db::Transaction t(u.db.conn());
        for (int i = 0; i < 100; ++i)
            u.db.conn().exec("insert into hwgl (hwmc, if_in) values (?, ?)",
                             {model(i), i < 95 ? QStringLiteral("出") : QStringLiteral("入")});
        t.commit();
    }
    DataSet inStock(u.db.conn());
    inStock.setSql("select * from hwgl where if_in = ? order by hwid", {QStringLiteral("入")});
    inStock.setTable("hwgl", "hwid");
    inStock.setPaged(true, {.pageRows = 10, .pagesKept = 3, .firstScreen = 1, .holdKeys = true});
    int announced = 0;
    QObject::connect(&inStock, &DataSet::aboutToAddRows, [&](int first, int last) {
        EXPECT_EQ(first, inStock.count() - (last - first + 1));
        announced += last - first + 1;
    });
    inStock.open();
    EXPECT_EQ(inStock.count(), 1);
    EXPECT_EQ(inStock.currentRow(), 0);
    EXPECT_FALSE(inStock.hasAllKeys());
    u.db.openAnother()->exec("insert into hwgl (hwmc, if_in) values ('后加', '入')");
    inStock.releaseKeys();
    for (int spins = 0; !inStock.hasAllKeys() && spins < 1000; ++spins) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    ASSERT_TRUE(inStock.hasAllKeys());
    EXPECT_EQ(inStock.count(), 5);
    EXPECT_EQ(announced, 4);
    EXPECT_EQ(inStock.value("hwmc").toString(), model(95));
    inStock.last();
    EXPECT_EQ(inStock.value("hwmc").toString(), model(99));
}

// Where no second connection can be had (here the file was moved after the
// desk opened it, which the desk's own connection outlives), the list's own
// connection reads every key at once: the list is whole, never short.
TEST(PagedListAlone, KeysThatCannotBeReadOnTheirOwnAreReadByTheList) {
    TestDb db(testing_support::Engine::Sqlite);
    {
        db::Transaction t(db.conn());
        for (int i = 0; i < 30; ++i)
            db.conn().exec("insert into hwgl (hwmc, if_in) values (?, '入')", {model(i)});
        t.commit();
    }
    ASSERT_TRUE(QFile::rename(db.path(), db.path() + ".moved"));
    DataSet list(db.conn());
    list.setSql("select * from hwgl order by hwid");
    list.setTable("hwgl", "hwid");
    list.setPaged(true, kSmall);
    list.open();
    ASSERT_TRUE(list.isPaged());
    EXPECT_TRUE(list.hasAllKeys());
    EXPECT_EQ(list.count(), 30);
    EXPECT_EQ(list.value(29, list.fieldIndex("hwmc")).toString(), model(29));
    QFile::rename(db.path() + ".moved", db.path());
}
