#pragma once

#include "db/connection.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The stock counts kept by model and supplier (table kcsl), so that nothing
// that shows stock counts every unit. Every write of a unit changes them in its
// own transaction, through move() for one unit or SetWrite for many; check()
// and mend() hold them against a full count.
namespace units::stockcounts {

// The supplier number kept for units without one: no unit can carry it
// (hwgl.jhid is a short integer), and a key column must not be null for two
// desks' inserts of the same line to meet.
constexpr qint64 kNoSupplier = -1000000;

// One line of the counts: the units' code as the engine's lower() gives it
// ("" for no code or an empty one) and their supplier (kNoSupplier for none).
struct Line {
    QString hwmc;
    qint64 jhid = kNoSupplier;
    bool operator<(const Line& o) const { return hwmc != o.hwmc ? hwmc < o.hwmc : jhid < o.jhid; }
    bool operator==(const Line& o) const { return hwmc == o.hwmc && jhid == o.jhid; }
};

struct Count {
    qint64 units = 0;
    qint64 inStock = 0;
    bool operator==(const Count& o) const { return units == o.units && inStock == o.inStock; }
};

using Tally = std::map<Line, Count>;

// Where a unit stands for the counts: its code, supplier and state (if_in) as
// stored, nulls included.
struct Place {
    db::Value hwmc;
    db::Value jhid;
    db::Value ifIn;
};

// The count changes of one transaction, gathered as its units are written and
// kept at its end, just before the commit, all lines in one order: a desk
// then holds no line while it waits for anything but lines later in that
// order, so two desks writing units of the same models never wait on each
// other crosswise (which the server ends by failing one of them).
class Changes {
public:
    // One unit written: added (no `from`), removed (no `to`) or changed from
    // one place to another.
    void move(const std::optional<Place>& from, const std::optional<Place>& to);
    // Units counted before and after a write of many (see SetWrite).
    void add(const Tally& before, const Tally& after);
    bool empty() const { return raw_.empty() && lines_.empty(); }
    // Keeps what was gathered, in the caller's transaction, and starts again.
    void keep(db::Connection& conn);

private:
    struct Code {
        db::Value hwmc; // as stored: its line's key is made by the engine
        qint64 jhid;
        bool operator<(const Code& o) const;
    };
    std::map<Code, Count> raw_;
    Tally lines_;
};

// One unit written, kept at once: for a transaction that writes one unit.
void move(db::Connection& conn, const std::optional<Place>& from, const std::optional<Place>& to);

// The units a condition on hwgl selects ("" for all of them), counted by line.
Tally tally(db::Connection& conn, const QString& where = {}, const db::Params& params = {});

// Adds `after` less `before` to the kept counts, line by line.
void apply(db::Connection& conn, const Tally& before, const Tally& after);

// A write of many units by a condition, in the caller's transaction. Made
// before the write, it finds the units the condition selects, holds them (no
// other desk changes them until the transaction ends) and counts them; the
// write then goes by where() and params(): those units, where they still meet
// the condition. done() after the write counts them again and keeps the
// difference. Units another desk adds meanwhile are neither written nor counted.
class SetWrite {
public:
    SetWrite(db::Connection& conn, const QString& where, const db::Params& params);
    const QString& where() const { return where_; }
    const db::Params& params() const { return params_; }
    // Kept at once, or gathered into the transaction's changes.
    void done();
    void done(Changes& changes);

private:
    db::Connection& conn_;
    QString units_; // the units found, by key
    QString where_;
    db::Params params_;
    Tally before_;
};

// A line whose kept counts are not what a full count finds.
struct Difference {
    Line line;
    Count kept;
    Count counted;
};

// Every difference between the kept counts and a full count, read at one
// moment (one statement), in the order of the lines. A line kept with zeros
// and a line with no units agree.
std::vector<Difference> check(db::Connection& conn);

// Makes the kept counts what a full count finds, and returns the differences
// it mended. It adds each difference to what is kept, so that units moved by
// other desks meanwhile stay counted; run it in a transaction of its own.
std::vector<Difference> mend(db::Connection& conn);

// The differences as lines a person reads, the suppliers by name.
QStringList describe(db::Connection& conn, const std::vector<Difference>& differences);

} // namespace units::stockcounts
