// The stock counts kept by model and supplier: every kind of write of a unit,
// made as the program makes it (the write, then the counts in the same
// transaction), leaves them equal to a full count, on each engine and with
// two desks writing at once; check() says what differs and mend() mends it.
#include "support/goods.h"
#include "support/testdb.h"
#include "units/stockcounts.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace testing_support;
namespace counts = units::stockcounts;

namespace {

counts::Place placeOf(db::Connection& c, qint64 hwid) {
    auto st = c.prepare("select hwmc, jhid, if_in from hwgl where hwid = ?");
    st->bindAll({hwid});
    EXPECT_TRUE(st->step()) << hwid;
    return {st->value(0), st->value(1), st->value(2)};
}

// The writes of one unit as the one home of unit writes makes them: the
// counts kept at once, or gathered for the end of the transaction.
void moved(db::Connection& c, counts::Changes* gathered, const std::optional<counts::Place>& from,
           const std::optional<counts::Place>& to) {
    if (gathered)
        gathered->move(from, to);
    else
        counts::move(c, from, to);
}

qint64 add(db::Connection& c, const db::Value& hwmc, const db::Value& jhid, const QString& state,
           counts::Changes* gathered = nullptr) {
    c.exec("insert into hwgl (hwmc, jhid, if_in) values (?, ?, ?)", {hwmc, jhid, state});
    const qint64 hwid = c.lastInsertId();
    moved(c, gathered, std::nullopt, placeOf(c, hwid));
    return hwid;
}

void change(db::Connection& c, qint64 hwid, const QString& column, const db::Value& value,
            counts::Changes* gathered = nullptr) {
    const counts::Place before = placeOf(c, hwid);
    c.exec(QStringLiteral("update hwgl set %1 = ? where hwid = ?").arg(column), {value, hwid});
    moved(c, gathered, before, placeOf(c, hwid));
}

void remove(db::Connection& c, qint64 hwid) {
    const counts::Place before = placeOf(c, hwid);
    c.exec("delete from hwgl where hwid = ?", {hwid});
    counts::move(c, before, std::nullopt);
}

// A write of many units by a condition.
void changeMany(db::Connection& c, const QString& write, const QString& where, const db::Params& params,
                counts::Changes* gathered = nullptr) {
    counts::SetWrite counted(c, where, params);
    c.exec(write + QStringLiteral(" where ") + counted.where(), counted.params());
    if (gathered)
        counted.done(*gathered);
    else
        counted.done();
}

QStringList differences(db::Connection& c) { return counts::describe(c, counts::check(c)); }

const qint64 kNone = counts::kNoSupplier;

} // namespace

VELMORA_ON_EACH_ENGINE(StockCounts);

// The lines: a code letter case aside, no code and an empty one together, a
// unit without supplier on a line of its own.
TEST_P(StockCounts, OneLinePerCodeLetterCaseAsideAndSupplier) {
    TestDb db;
    auto& c = db.conn();
    add(c, "TP-X1", 1, "入");
    add(c, "tp-x1", 1, "出");
    add(c, "Tp-X1", 2, "入");
    add(c, {}, 1, "入");
    add(c, "", 1, "出");
    add(c, "联想M430", {}, "入");
    add(c, "联想m430", {}, "坏");
    EXPECT_EQ(keptCounts(c),
              (QStringList{QString("/1 2/1"), "tp-x1/1 2/1", "tp-x1/2 1/1", QString("联想m430/%1 2/1").arg(kNone)}));
    EXPECT_TRUE(differences(c).isEmpty()) << differences(c).join('\n').toStdString();
}

// Every kind of write of a unit, one after another on one file; after each the
// kept counts are what a full count finds.
TEST_P(StockCounts, EveryWriteOfAUnitKeepsThemEqualToAFullCount) {
    TestDb db;
    auto& c = db.conn();
    c.exec("insert into mcxs (khxm) values ('张三')");
    const qint64 a = add(c, "TP-X1", 1, "入");
    const qint64 b = add(c, "TP-X1", 1, "入");
    const qint64 d = add(c, "P27", 2, "入");
    add(c, "P27", 2, "入");
    const struct Case {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"stock-in", [&] { add(c, "T14", 1, "入"); }},
        {"stock-in without code or supplier", [&] { add(c, {}, {}, "入"); }},
        {"issue", [&] { change(c, a, "if_in", "出"); }},
        {"issue taken back", [&] { change(c, a, "if_in", "入"); }},
        {"state by hand", [&] { change(c, b, "if_in", "坏"); }},
        {"code in another letter case", [&] { change(c, b, "hwmc", "tp-x1"); }},
        {"code of another model", [&] { change(c, a, "hwmc", "P27"); }},
        {"code cleared", [&] { change(c, a, "hwmc", db::Value()); }},
        {"code emptied", [&] { change(c, a, "hwmc", ""); }},
        {"another supplier", [&] { change(c, d, "jhid", 1); }},
        {"supplier cleared", [&] { change(c, d, "jhid", db::Value()); }},
        {"a column the counts do not see", [&] { change(c, d, "remark", "返修"); }},
        {"deletion", [&] { remove(c, b); }},
        {"sold under a store sale, many at once",
         [&] { changeMany(c, "update hwgl set if_in = '出', mcid = 1", "hwmc = ?", {"P27"}); }},
        {"the sale taken back, by its number",
         [&] { changeMany(c, "update hwgl set if_in = '入', mcid = null", "mcid = ?", {1}); }},
        {"many changed to another model and supplier",
         [&] { changeMany(c, "update hwgl set hwmc = 'T14', jhid = 3", "hwid <= ?", {d}); }},
        {"many deleted", [&] { changeMany(c, "delete from hwgl", "hwmc = ?", {"t14"}); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        db::Transaction tx(c);
        k.write();
        tx.commit();
        EXPECT_TRUE(differences(c).isEmpty()) << differences(c).join('\n').toStdString();
    }
    // The units left: the one added without code or supplier, and a P27 taken back from its sale.
    EXPECT_EQ(keptCounts(c), (QStringList{QString("/%1 1/1").arg(kNone), "p27/2 1/1"}));
}

// What differs, said per line with the supplier's name; mended by adding each
// difference, after which nothing differs and a line without units keeps zeros.
TEST_P(StockCounts, CheckSaysEachDifferenceAndMendMakesThemAgree) {
    TestDb db;
    auto& c = db.conn();
    c.exec("insert into jhdw (dwmc) values ('华联电脑')");
    add(c, "TP-X1", 1, "入");
    add(c, "TP-X1", 1, "出");
    const qint64 gone = add(c, "P27", {}, "入");
    // Writes that forgot the counts.
    c.exec("insert into hwgl (hwmc, jhid, if_in) values ('T14', 7, '入')");
    c.exec("delete from hwgl where hwid = ?", {gone});
    c.exec("update kcsl set kc = 5 where hwmc = 'tp-x1'");

    const QStringList expected{
        QString("型号 p27，（无进货单位）：记录 共 1 台、在库 1 台，实有 共 0 台、在库 0 台"),
        "型号 t14，进货单位 7：记录 共 0 台、在库 0 台，实有 共 1 台、在库 1 台",
        "型号 tp-x1，华联电脑（1）：记录 共 2 台、在库 5 台，实有 共 2 台、在库 1 台",
    };
    EXPECT_EQ(differences(c), expected);
    EXPECT_EQ(counts::describe(c, counts::mend(c)), expected);
    EXPECT_TRUE(differences(c).isEmpty());
    EXPECT_TRUE(counts::mend(c).empty());
    EXPECT_EQ(keptCounts(c), (QStringList{"t14/7 1/1", "tp-x1/1 2/1"}));
}

// Two desks moving units at once, between the same lines in opposite
// directions, adding new lines and writing many units at once: neither waits
// for ever on the other, and the counts stay exact.
TEST_P(StockCounts, TwoDesksWritingAtOnceKeepThemExact) {
    TestDb db;
    constexpr int kRounds = 40;
    std::atomic<int> ready{0};
    std::array<QString, 2> failed;
    auto desk = [&](int i) {
        try {
            auto conn = db.openAnother();
            auto& c = *conn;
            const QString mine = i ? "A-1" : "B-2", theirs = i ? "B-2" : "A-1";
            ++ready;
            while (ready < 2) {
            }
            for (int r = 0; r < kRounds; ++r) {
                db::Transaction tx(c);
                counts::Changes changes;
                const qint64 u = add(c, mine, 1 + i, "入", &changes);
                add(c, QString("NEW-%1").arg(r), 9, "入", &changes); // a line both desks make at once
                change(c, u, "hwmc", theirs, &changes);              // the two lines, in the other desk's order
                change(c, u, "jhid", 2 - i, &changes);
                if (r % 5 == 4)
                    changeMany(c, "update hwgl set if_in = '出'", "hwmc = ? and if_in = ?", {theirs, "入"}, &changes);
                changes.keep(c);
                tx.commit();
            }
        } catch (const std::exception& e) {
            failed[i] = QString::fromUtf8(e.what());
        } catch (const db::Error& e) {
            failed[i] = e.text();
        }
    };
    std::thread t0(desk, 0), t1(desk, 1);
    t0.join();
    t1.join();
    EXPECT_TRUE(failed[0].isEmpty() && failed[1].isEmpty()) << (failed[0] + failed[1]).toStdString();
    auto& c = db.conn();
    EXPECT_TRUE(differences(c).isEmpty()) << differences(c).join('\n').toStdString();
    EXPECT_EQ(c.scalar("select sum(zs) from kcsl").toInt(), 4 * kRounds);
    EXPECT_EQ(c.scalar("select zs from kcsl where hwmc = 'new-0' and jhid = 9").toInt(), 2);
}
