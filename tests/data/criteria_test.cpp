#include "data/criteria.h"
#include "db/dates.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

VELMORA_ON_EACH_ENGINE(Criteria);

TEST_P(Criteria, BindsEveryValueAndMatchesWildcardsAsPlainCharacters) {
    TestDb db;
    auto& c = db.conn();
    for (const char* m : {"50%off", "50off", "a_b", "axb", "back\\slash", "O'Brien"})
        c.exec("insert into hwgl (hwmc, if_in) values (?, '入')", {QString::fromUtf8(m)});
    const auto count = [&](const QString& text) {
        data::Criteria k;
        k.contains("hwmc", text);
        return c.scalar("select count(*) from hwgl" + k.where(), k.params()).toInt();
    };
    EXPECT_EQ(count("%"), 1);
    EXPECT_EQ(count("_"), 1);
    EXPECT_EQ(count("\\"), 1);
    EXPECT_EQ(count("'"), 1);
    EXPECT_EQ(count("off"), 2);
    EXPECT_EQ(data::Criteria().where(), QString());
}

TEST_P(Criteria, DaysTakeTheWholeLastDayAndLeaveAnInvalidEndOpen) {
    TestDb db;
    auto& c = db.conn();
    for (const char* t : {"2024-03-01 00:00:00", "2024-03-05 23:59:59", "2024-03-06 00:00:00"})
        c.exec("insert into hwgl (hwmc, if_in, rkrq) values ('X', '入', ?)", {QString::fromLatin1(t)});
    const auto count = [&](QDate from, QDate to) {
        data::Criteria k;
        k.days("rkrq", from, to);
        return c.scalar("select count(*) from hwgl" + k.where(), k.params()).toInt();
    };
    EXPECT_EQ(count({2024, 3, 1}, {2024, 3, 5}), 2);
    EXPECT_EQ(count({2024, 3, 6}, {}), 1);
    EXPECT_EQ(count({}, {2024, 3, 1}), 1);
}

// The first and the last day the system holds are days like any other: a
// range ending on 9999-12-31 finds that day's rows (the day after has no
// stored form: a year 10000 sorts before every date), one starting on
// 0100-01-01 finds that day's.
TEST_P(Criteria, RangesReachTheFirstAndTheLastValidDay) {
    TestDb db;
    auto& c = db.conn();
    for (const char* t : {"0100-01-01 08:00:00", "2024-03-05 00:00:00", "9999-12-31 00:00:00", "9999-12-31 23:59:59"})
        c.exec("insert into hwgl (hwmc, if_in, rkrq) values ('X', '入', ?)", {QString::fromLatin1(t)});
    const auto count = [&](QDate from, QDate to) {
        data::Criteria k;
        k.days("rkrq", from, to);
        return c.scalar("select count(*) from hwgl" + k.where(), k.params()).toInt();
    };
    const QDate first = db::dates::firstDay(), last = db::dates::lastDay();
    EXPECT_EQ(count(first, last), 4);
    EXPECT_EQ(count({2024, 3, 6}, last), 2);
    EXPECT_EQ(count(last, last), 2);
    EXPECT_EQ(count({}, last), 4);
    EXPECT_EQ(count(first, first), 1);
    EXPECT_EQ(count(first, {2024, 3, 5}), 2);
}

// A search text with a NUL in it is refused naming its box: a server would
// search for the text before the NUL only.
TEST(SearchText, IsTrimmedAndRefusesANulNamingTheBox) {
    EXPECT_EQ(data::searchText("货物型号", QStringLiteral(" \x02M1\t")), "M1");
    try {
        data::searchText("货物型号", QStringLiteral("M1") + QChar(0) + QStringLiteral("zz"));
        FAIL();
    } catch (const db::ConversionError& e) {
        EXPECT_EQ(e.text(), "货物型号不能包含空字符！");
    }
}
