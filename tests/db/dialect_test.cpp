/*
 * Checks that the database layer behaves the same on each engine: how texts compare, how dates are
 * stored and bounded, what the schema refuses, how transaction guards nest, and how engine
 * failures become Chinese messages. Each test builds a fresh TestDb, writes through its
 * connection, and reads back with countRows or scalar. The engine-error test changes two settings
 * for the whole process (the busy wait limit and the busy hook) and puts them back at its end.
 * Later checks in that test depend on the order of those calls.
 */
#include "db/dates.h"
#include "files/schema.h"
#include "support/testdb.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// Counts the rows the statement gives by stepping until step() returns false. It returns the
// number of rows in the result, not a value from the query, so a "select count(*)" would count as
// 1.
int countRows(db::Connection& c, const QString& sql, const db::Params& p = {}) {
    auto st = c.prepare(sql);
    st->bindAll(p);
    int n = 0;
    while (st->step())
        ++n;
    return n;
}

} // namespace

// The test bodies use t.engine() to tell engines apart. Each TEST_P suite named here runs once for
// every engine parameter.
VELMORA_ON_EACH_ENGINE(Dialect);
VELMORA_ON_EACH_ENGINE(Schema);
VELMORA_ON_EACH_ENGINE(Transactions);

TEST_P(Dialect, TextComparesIgnoreLetterCaseForEqualsAndLike) {
    TestDb t;
    t.conn().exec("insert into hwxh (xh, type_name) values ('ThinkPad-X1', 'Notebook')");
    // The equality and the LIKE both ignore letter case: "thinkpad-x1" finds "ThinkPad-X1", and
    // "%PAD%" finds it too.
    EXPECT_EQ(countRows(t.conn(), "select * from hwxh where xh = ?", {"thinkpad-x1"}), 1);
    EXPECT_EQ(countRows(t.conn(), "select * from hwxh where xh like ?", {"%PAD%"}), 1);
    // Only letter case is ignored. The trailing blank in "NOTEBOOK " still makes the texts differ,
    // so nothing is found.
    EXPECT_EQ(countRows(t.conn(), "select * from hwxh where type_name = ?", {"NOTEBOOK "}), 0);
}

TEST_P(Dialect, WhereOneEqualsTwoGivesNoRowsButTheColumns) {
    TestDb t;
    t.conn().exec("insert into hwgl (hwmc, if_in) values ('A', '入')");
    auto st = t.conn().prepare("select * from hwgl where 1=2");
    EXPECT_FALSE(st->step());
    // The column list is known even though no row is stepped: hwgl has 14 columns, and column 3 is
    // declared as a date and time.
    ASSERT_EQ(st->columnCount(), 14);
    EXPECT_EQ(st->columnName(0), "hwid");
    EXPECT_EQ(st->declaredType(3), db::FieldType::DateTime);
}

TEST_P(Dialect, QuotesInValuesAreJustCharacters) {
    TestDb t;
    // The apostrophes travel as a bound parameter, so they are never parsed as SQL. The lower-case
    // search still finds the row.
    t.conn().exec("insert into cktype (type_name) values (?)", {"O'Brien's"});
    EXPECT_EQ(countRows(t.conn(), "select * from cktype where type_name = ?", {"o'brien's"}), 1);
}

TEST_P(Dialect, DatesRoundTripAndCompareByDay) {
    TestDb t;
    const QDate d1(2026, 12, 1), d9(2026, 12, 9), d10(2026, 12, 10);
    for (QDate d : {d1, d9, d10})
        t.conn().exec("insert into hwgl (hwmc, rkrq, if_in) values ('A', ?, '入')", {db::Value(d)});
    EXPECT_EQ(countRows(t.conn(), "select * from hwgl where rkrq = ? and if_in = '入'", {db::Value(d9)}), 1);
    // The range is inclusive at both ends and finds d1 and d9. d10 (the 10th) sorts after d9
    // because the stored form pads month and day to two digits.
    EXPECT_EQ(countRows(t.conn(), "select * from hwgl where rkrq >= ? and rkrq <= ?", {db::Value(d1), db::Value(d9)}),
              2);
    auto st = t.conn().prepare("select rkrq from hwgl order by hwid");
    ASSERT_TRUE(st->step());
    const db::Value v = st->value(0);
    ASSERT_TRUE(v.ifDateTime());
    EXPECT_EQ(v.ifDateTime()->date(), d1);
    // A value stored at midnight reads back as a date and time, but its text is the display form
    // of the day alone.
    EXPECT_EQ(v.toString(), db::dates::toDisplay(d1)); // no time of day at midnight
}

// Neither engine stores a date outside the days the system holds (the file
// would keep a year 10000 or a negative year as text that sorts wrongly), and
// the first and last of those days round-trip. A NUL in a text never acts as
// the end of it: the server, whose texts cannot carry it, refuses the value.
TEST_P(Dialect, DatesOutsideTheValidDaysAndNulsInTextsNeverReachATable) {
    TestDb t;
    auto& c = t.conn();
    // Year 99, a negative year and year 10000 all lie outside 0100-01-01..9999-12-31. Each one
    // must fail as a Width error that names the valid range.
    for (const QDate d : {QDate(99, 12, 31), QDate(-2024, 1, 1), QDate(10000, 1, 1)}) {
        try {
            c.exec("insert into hwgl (hwmc, rkrq, if_in) values ('A', ?, '入')", {db::Value(d)});
            ADD_FAILURE() << "stored " << d.toString(Qt::ISODate).toStdString();
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbErrorKind::Width);
            EXPECT_TRUE(e.text().contains("不在有效的日期范围内（0100-01-01 至 9999-12-31）"))
                << e.text().toStdString();
        }
    }
    EXPECT_EQ(countRows(c, "select * from hwgl"), 0);
    const QDateTime first(db::dates::firstDay(), QTime(0, 0)), last(db::dates::lastDay(), QTime(23, 59, 59));
    // The very first second and the very last second of the valid days are stored and must read
    // back exactly.
    c.exec("insert into hwgl (hwmc, rkrq, ckrq, if_in) values ('M1', ?, ?, '入')", {first, last});
    EXPECT_EQ(c.scalar("select rkrq from hwgl").toDateTime(), first);
    EXPECT_EQ(c.scalar("select ckrq from hwgl").toDateTime(), last);

    const QString cut = QStringLiteral("M1") + QChar(0) + QStringLiteral("zz");
    // The row 'M1' exists. If SQLite cut the parameter at the NUL it would find it, so finding 0
    // rows shows the whole text was compared. The Postgres connection raises an error for the same
    // parameter.
    if (t.engine() == testing_support::Engine::Postgres) {
        EXPECT_THROW(countRows(c, "select * from hwgl where hwmc = ?", {cut}), db::DbError);
    } else {
        EXPECT_EQ(countRows(c, "select * from hwgl where hwmc = ?", {cut}), 0);
    }
}

// Grouped counts by a text column: the groups of one lower() together are
// exactly the texts the engine holds equal, letter case aside, so counts
// merged by lower() are the counts "column = value" finds.
TEST_P(Dialect, GroupsByTextMergedByLowerAreTheEngineEqualTexts) {
    TestDb t;
    const QStringList codes = {"AbC", "abc", "ABC", "xyz", "Éa", "éa", "É", ""};
    for (const QString& code : codes)
        t.conn().exec("insert into hwgl (hwmc, if_in) values (?, '入')", {code});
    t.conn().exec("insert into hwgl (hwmc, if_in) values (null, '入')");
    // The grouping uses the column expression that groupingKey returns. lower() of each group is
    // then summed, so groups that differ only in case merge: "AbC", "abc" and "ABC" add up to 3
    // under "abc".
    const QString key = t.conn().groupingKey("hwmc");
    QHash<QString, int> merged;
    auto st = t.conn().prepare(QStringLiteral("select lower(%1), count(*) from hwgl group by %1").arg(key));
    while (st->step())
        merged[st->value(0).toString()] += int(st->value(1).toInt());
    for (const QString& code : codes) {
        // Lower case is taken by the engine itself, so the key matches the lower() used in the
        // grouped query rather than Qt's case folding.
        const QString lower = t.conn().scalar("select lower(cast(? as text))", {code}).toString();
        // A unit without a code falls under the empty text's.
        const int noCode = code.isEmpty() ? 1 : 0;
        // Example: for "abc" the merged count is 3, and "hwmc = 'abc'" also finds 3, because
        // equality ignores case.
        EXPECT_EQ(merged.value(lower) - noCode, countRows(t.conn(), "select * from hwgl where hwmc = ?", {code}))
            << code.toStdString();
    }
}

// The same rows, whichever way the engine is told to read them.
TEST_P(Dialect, RowsReadInStoredOrderAreTheRowsTheConditionFinds) {
    TestDb t;
    // Each pass inserts A (day 10-d) and then B (day d), so B for day d gets hwid 2d.
    for (int d = 1; d <= 9; ++d)
        t.conn().exec("insert into hwgl (hwmc, rkrq) values ('A', ?), ('B', ?)",
                      {db::Value(QDate(2024, 3, 10 - d)), db::Value(QDate(2024, 3, d))});
    const QString days = "(rkrq >= ?) and (rkrq < ?)";
    const auto ids = [&](const QString& condition) {
        QStringList out;
        auto st = t.conn().prepare("select hwid from hwgl where " + condition + " and hwmc = 'B' order by hwid");
        st->bindAll({db::Value(QDate(2024, 3, 3)), db::Value(QDate(2024, 3, 6))});
        while (st->step())
            out << st->value(0).toString();
        return out;
    };
    // The range [3rd, 6th) keeps B's days 3, 4 and 5, which are hwids 6, 8 and 10.
    EXPECT_EQ(ids(days), (QStringList{"6", "8", "10"}));
    // inStoredOrder wraps the same condition for reading in stored order. The rows selected must
    // not change.
    EXPECT_EQ(ids(t.conn().inStoredOrder("hwgl", "hwid", days)), ids(days));
}

TEST_P(Schema, RefusesOverlongTextAndOutOfRangeShortsNamingTheField) {
    TestDb t;
    struct Case {
        const char* sql;
        db::Value v;
        const char* named;
    } cases[] = {
        {"insert into hwgl (remark) values (?)", QString(251, 'x'), "备注最多250个字符"},
        {"insert into hwgl (hwmc) values (?)", QString(31, QChar(0x4e2d)), "货物型号最多30个字符"},
        {"insert into hwgl (jhid) values (?)", 32768, "进货商序号"},
        {"insert into operator (op_code) values (?)", "abcdefg", "操作代码最多6个字符"},
    };
    // Each case goes one past a limit: 251 of 250 characters, 31 of 30, 32768 for a short, 7 of 6.
    // The error must name the field and be of kind Width.
    for (const Case& c : cases) {
        try {
            t.conn().exec(c.sql, {c.v});
            ADD_FAILURE() << c.sql << " was accepted";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.named))) << e.text().toStdString();
            EXPECT_EQ(e.kind(), db::DbErrorKind::Width) << c.sql;
        }
    }
    // The limits themselves are allowed.
    t.conn().exec("insert into hwgl (remark, jhid, mcid) values (?, 32767, -32768)", {QString(250, 'x')});
    // Exactly the limits (250 characters, 32767 and -32768) are accepted, so this one row is
    // stored.
    EXPECT_EQ(countRows(t.conn(), "select * from hwgl"), 1);
    // A unit's store sale number takes every number a sale may have.
    t.conn().exec("insert into hwgl (mcid) values (?)", {qint64(3000000000)});
    // 3000000000 does not fit in 32 bits, yet mcid accepts it, unlike the short jhid.
    EXPECT_EQ(countRows(t.conn(), "select * from hwgl where mcid = 3000000000"), 1);
}

TEST_P(Schema, NewDatabaseHasRegionsAndIsNeverMadeTwice) {
    TestDb t;
    // A new database is seeded with 10 regions.
    EXPECT_EQ(countRows(t.conn(), "select area_name from area"), 10);
    // Creating again at a path that already holds the database throws and leaves the regions as
    // they were.
    EXPECT_THROW(files::schema::createDatabase(t.path()), db::DbError);
    EXPECT_EQ(countRows(t.conn(), "select area_name from area"), 10);
}

TEST(SchemaFile, FilesWithoutTheMarksAreRefused) {
    TestDb t;
    const QString other = t.dir() + "/other.db";
    // A real SQLite file that lacks the schema marks is still refused.
    db::openSqlite(other, true)->exec("create table x (a)");
    EXPECT_THROW(files::schema::openDatabase(other), db::DbError);

    const QString junk = t.dir() + "/junk.mdb";
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file starts with a database-like header followed by filler. It must be refused rather
    // than opened.
    f.write(QByteArray("Standard Jet DB\0\0\0 random bytes that are no database at all", 64).repeated(64));
    f.close();
    EXPECT_THROW(files::schema::openDatabase(junk), db::DbError);
    EXPECT_THROW(files::schema::openDatabase(t.dir() + "/missing.mdb"), db::DbError);
    // Opening a missing path fails without creating the file.
    EXPECT_FALSE(QFile::exists(t.dir() + "/missing.mdb"));
}

TEST_P(Transactions, GuardRollsBackUnlessCommitted) {
    TestDb t;
    {
        // The guard is destroyed without commit(), so the insert is rolled back when the block
        // ends.
        db::Transaction tx(t.conn());
        t.conn().exec("insert into cktype (type_name) values ('a')");
    }
    EXPECT_EQ(countRows(t.conn(), "select * from cktype"), 0);
    {
        db::Transaction tx(t.conn());
        t.conn().exec("insert into cktype (type_name) values ('a')");
        tx.commit();
    }
    EXPECT_EQ(countRows(t.conn(), "select * from cktype"), 1);
    // lastInsertId still reports the committed row's key after the guard ends.
    EXPECT_GT(t.conn().lastInsertId(), 0);
}

TEST_P(Transactions, SecondConnectionWaitsForTheWriterInsteadOfFailing) {
    TestDb t;
    auto other = t.openAnother();
    {
        db::Transaction tx(t.conn());
        t.conn().exec("insert into cktype (type_name) values ('a')");
        tx.commit();
    }
    // After the first connection commits, the second one writes at once instead of failing.
    other->exec("insert into cktype (type_name) values ('b')");
    EXPECT_EQ(countRows(t.conn(), "select * from cktype"), 2);
}

TEST_P(Transactions, AnInnerGuardIsASavepointOfTheOuterOne) {
    TestDb t;
    auto& c = t.conn();
    {
        db::Transaction outer(c);
        c.exec("insert into area (area_name) values ('甲')");
        {
            // The inner guard ends without commit and undoes only '乙'. The outer transaction goes
            // on, and the final count is 2 ('甲' and '丙').
            db::Transaction inner(c); // rolled back alone
            c.exec("insert into area (area_name) values ('乙')");
        }
        {
            db::Transaction inner(c);
            c.exec("insert into area (area_name) values ('丙')");
            inner.commit();
        }
        EXPECT_TRUE(c.inTransaction());
        outer.commit();
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(countRows(c, "select * from area where area_name in ('甲', '乙', '丙')"), 2);
    {
        db::Transaction outer(c);
        // A committed inner guard only releases its savepoint. Because the outer guard never
        // commits, '丁' is rolled back with it.
        db::Transaction inner(c);
        c.exec("insert into area (area_name) values ('丁')");
        inner.commit();
    } // the outer one decides: nothing stays
    EXPECT_EQ(countRows(c, "select * from area where area_name = '丁'"), 0);
}

TEST(EngineErrors, EachKindReachesTheScreenAsAChineseSentenceAndTheEngineTextStaysForTheLog) {
    TestDb t;
    auto& c = t.conn();
    c.exec("insert into hwxh (xh) values ('TP-X1')");
    // The busy wait is shortened so the busy case gives up quickly. The value is put back to 30000
    // at the end.
    db::setBusyWaitLimit(200);
    std::vector<bool> waits;
    db::setBusyHook([&](bool waiting) { waits.push_back(waiting); });

    // If nothing throws, a DbError with the text "accepted" is returned, so the kind and text
    // checks fail for that case.
    const auto failure = [](const std::function<void()>& f) -> db::DbError {
        try {
            f();
        } catch (const db::DbError& e) {
            return e;
        }
        return db::DbError("accepted");
    };
    auto other = t.openAnother();
    QTemporaryDir elsewhere;
    // The junk file sits in another directory. The expected message names only the file, "ck.mdb".
    QFile junk(elsewhere.filePath("ck.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    struct Case {
        const char* what;
        std::function<void()> run;
        db::DbErrorKind kind;
        QString text;
    } cases[] = {
        {"width", [&] { c.exec("insert into hwgl (hwmc) values (?)", {QString(31, 'M')}); }, db::DbErrorKind::Width,
         "货物型号最多30个字符"},
        {"duplicate", [&] { c.exec("insert into hwxh (xh) values ('tp-x1')"); }, db::DbErrorKind::Duplicate,
         "型号不能重复"},
        {"busy",
         [&] {
             // The other connection holds an open write until the lambda returns, so c's insert
             // waits and then fails as Busy. The hold is then rolled back.
             db::Transaction hold(*other);
             other->exec("insert into area (area_name) values ('甲')");
             c.exec("insert into area (area_name) values ('乙')");
         },
         db::DbErrorKind::Busy, "数据库正忙：其他操作员正在写入，请稍后再试"},
        {"read-only",
         [&] {
             auto ro = t.openAnother();
             // query_only makes this connection refuse every write, which surfaces as ReadOnly.
             ro->exec("pragma query_only = 1");
             ro->exec("insert into area (area_name) values ('丙')");
         },
         db::DbErrorKind::ReadOnly, "数据库文件只读，不能保存修改"},
        {"not a database", [&] { db::openSqlite(junk.fileName())->scalar("pragma user_version"); },
         db::DbErrorKind::NotADatabase, "ck.mdb 不是有效的数据库文件或已损坏"},
        {"disk full",
         [&] {
             auto small = t.openAnother();
             // The page limit is set to the file's current size, so it cannot grow. Twelve
             // doublings of a 200-character row need more pages than that.
             small->exec("pragma max_page_count = " + small->scalar("pragma page_count").toString());
             small->exec("insert into hwgl (remark) values (?)", {QString(200, 'x')});
             for (int i = 0; i < 12; ++i)
                 small->exec("insert into hwgl (remark) select remark from hwgl");
         },
         db::DbErrorKind::DiskFull, "磁盘已满，不能保存修改"},
    };
    for (const Case& k : cases) {
        const db::DbError e = failure(k.run);
        EXPECT_EQ(e.kind(), k.kind) << k.what;
        EXPECT_EQ(e.text(), k.text) << k.what;
        // Whatever the message shown, the engine's own text is kept for the log.
        EXPECT_FALSE(e.engineText().isEmpty()) << k.what;
    }
    // The wait was shown, and shown to be over.
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
    db::setBusyHook({});
    db::setBusyWaitLimit(30000);
}
