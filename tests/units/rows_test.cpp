// The one way a row of hwgl is written: a change of many units goes ahead
// only for those still as read, a refused write leaves neither its change nor
// its record, and no code outside src/units/ (and the whole-file tools)
// writes the table itself.
#include "data/session.h"
#include "data/tablewriter.h"
#include "support/goods.h"
#include "support/screen.h"
#include "support/testdb.h"
#include "units/rows.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <gtest/gtest.h>

using namespace testing_support;
using core::codes::UnitEvent;

namespace {

QStringList file(db::Connection& c) { return rows(c, "select * from hwgl order by hwid"); }

QStringList recorded(db::Connection& c) {
    return rows(c, "select cz, hwid, coalesce(if_in, ''), coalesce(nr, '') from hwll order by llid");
}

} // namespace

VELMORA_ON_EACH_ENGINE(UnitRowsOnEachEngine);

// A deleted sale's units, or a stock-take's losses: more units than one
// statement binds, one of them taken back at another desk in between.
TEST_P(UnitRowsOnEachEngine, ManyUnitsChangeOnlyWhileAsReadAndOnlyTheyAreRecorded) {
    TestDb db;
    auto& c = db.conn();
    data::session::setDesk("前台一号");
    c.exec("insert into mcxs (xsdd, khxm, finish) values ('银泰卖场', '李雷', '否')");
    const qint64 sale = c.lastInsertId();
    std::vector<qint64> units;
    for (int i = 0; i < 1200; ++i)
        units.push_back(addUnit(c, "XH-1", {}, "出", {}, sale));
    const qint64 takenElsewhere = units[1000];
    db.openAnother()->exec("update hwgl set if_in = '入', mcid = null where hwid = ?", {takenElsewhere});

    units::UnitRows rows(c);
    db::Transaction t(c);
    const std::vector<qint64> done =
        rows.updateMany(units, {{"mcid", "if_in"}, {sale, QStringLiteral("出")}}, {{"if_in"}, {QStringLiteral("入")}},
                        UnitEvent::Return, "卖场序号：1");
    t.commit();

    std::vector<qint64> expected = units;
    std::erase(expected, takenElsewhere);
    EXPECT_EQ(done, expected);
    EXPECT_EQ(c.scalar("select count(*) from hwgl where if_in = '入' and mcid = ?", {sale}).toInt(), 1199);
    EXPECT_TRUE(column(c, takenElsewhere, "mcid").isNull());
    EXPECT_EQ(c.scalar("select count(*) from hwll where cz = '退回' and if_in = '入'").toInt(), 1199);
    EXPECT_EQ(c.scalar("select count(*) from hwll where hwid = ?", {takenElsewhere}).toInt(), 0);
}

// Each write is all or nothing on its own: refused, it leaves no unit changed
// and no record.
TEST_P(UnitRowsOnEachEngine, ARefusedWriteLeavesNeitherItsChangeNorItsRecord) {
    using Write = std::function<void(units::UnitRows&)>;
    struct Case {
        const char* what;
        // Makes the conditions (another desk's change first) and gives the write.
        std::function<Write(TestDb&, qint64 unit)> arrange;
    };
    const auto asRead = [](db::Connection& c, qint64 unit) {
        return units::Cells{{"hwid", "if_in", "txm", "remark"},
                            {unit, column(c, unit, "if_in"), column(c, unit, "txm"), column(c, unit, "remark")}};
    };
    const Case cases[] = {
        {"changed at another desk since it was read",
         [&](TestDb& db, qint64 unit) -> Write {
             const units::Cells read = asRead(db.conn(), unit);
             db.openAnother()->exec("update hwgl set remark = '另一台' where hwid = ?", {unit});
             return [read](units::UnitRows& rows) {
                 EXPECT_THROW(rows.update(read, {{"txm"}, {QStringLiteral("TX-9")}}, UnitEvent::Correction),
                              data::StaleRow);
             };
         }},
        {"deleted when changed at another desk since",
         [&](TestDb& db, qint64 unit) -> Write {
             const units::Cells read = asRead(db.conn(), unit);
             db.openAnother()->exec("update hwgl set txm = 'TX-8' where hwid = ?", {unit});
             return [read](units::UnitRows& rows) { EXPECT_THROW(rows.remove(read), data::StaleRow); };
         }},
        {"a text too long for its column",
         [&](TestDb& db, qint64 unit) -> Write {
             const units::Cells read = asRead(db.conn(), unit);
             return [read](units::UnitRows& rows) {
                 EXPECT_THROW(rows.update(read, {{"remark"}, {QString(251, QChar(0x5907))}}, UnitEvent::Correction),
                              db::DbError);
             };
         }},
        {"a change whose record is refused",
         [&](TestDb& db, qint64 unit) -> Write {
             const units::Cells read = asRead(db.conn(), unit);
             db.refuse("no_records", "insert", "hwll");
             return [read](units::UnitRows& rows) {
                 EXPECT_THROW(rows.update(read, {{"if_in"}, {QStringLiteral("出")}}, UnitEvent::Issue), db::Error);
             };
         }},
        {"new units whose records are refused",
         [&](TestDb& db, qint64) -> Write {
             db.refuse("no_records", "insert", "hwll");
             return [](units::UnitRows& rows) {
                 EXPECT_THROW(rows.insertCopies({{"hwmc", "if_in"}, {QStringLiteral("XH-1"), QStringLiteral("入")}}, 3,
                                                [](int, const std::vector<db::Value>&) {}),
                              db::Error);
             };
         }},
        {"a deletion whose record is refused",
         [&](TestDb& db, qint64 unit) -> Write {
             const units::Cells read = asRead(db.conn(), unit);
             db.refuse("no_records", "insert", "hwll");
             return [read](units::UnitRows& rows) { EXPECT_THROW(rows.remove(read), db::Error); };
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestDb db;
        auto& c = db.conn();
        const qint64 unit = addUnit(c, "XH-1", "到货");
        const Write write = k.arrange(db, unit);
        const QStringList kept = file(c);
        units::UnitRows rows(c);
        write(rows);
        EXPECT_EQ(file(c), kept);
        EXPECT_EQ(recorded(c), QStringList());
    }
}

#ifdef VELMORA_SOURCE_DIR
// Outside src/units/ (and the whole-file tools of src/files/), no statement
// inserts, updates or deletes a unit: a new move belongs beside the others,
// where its history is recorded.
TEST(UnitRows, NoCodeOutsideTheUnitsWritesTheirTable) {
    const QRegularExpression write(QStringLiteral(R"((insert\s+into|update|delete\s+from)\s+\\?"?hwgl\b)"),
                                   QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    int read = 0;
    for (QDirIterator it(QStringLiteral(VELMORA_SOURCE_DIR), {"*.cpp", "*.h"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (path.contains("/src/units/") || path.contains("/src/files/"))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        ++read;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = write.globalMatch(text); m.hasNext();)
            found << path.section("/src/", 1) + ": " + m.next().captured(0);
    }
    ASSERT_GT(read, 0) << "no source under " VELMORA_SOURCE_DIR;
    EXPECT_EQ(found, QStringList());
}
#endif
