#include "units/stockcounts.h"

#include "core/codes.h"

#include <utility>

namespace units::stockcounts {

using core::codes::kInStock;

namespace {

// Lines per statement: SQLite takes at most 500 rows in one VALUES.
constexpr int kLinesPerStatement = 100;

const QString kAdd = QStringLiteral(" ON CONFLICT (hwmc, jhid) DO UPDATE SET zs = kcsl.zs + excluded.zs, "
                                    "kc = kcsl.kc + excluded.kc");

qint64 supplierOf(const db::Value& jhid) { return jhid.isNull() ? kNoSupplier : jhid.toInt(); }

bool inStock(const Place& p) { return !p.ifIn.isNull() && p.ifIn.toString() == kInStock; }

Line lineOf(const db::Value& key, const db::Value& jhid) {
    return Line{key.isNull() ? QString() : key.toString(), supplierOf(jhid)};
}

// The groups of hwgl as "select <line key>, jhid, <units>, <in stock>": by the
// exact code and supplier, which the file's index of the units by supplier
// gives in order, to be merged by lower() of the code.
QString groupsSql(db::Connection& conn, const QString& where) {
    const QString key = conn.groupingKey(QStringLiteral("hwmc"));
    return QStringLiteral("select lower(%1), jhid, count(*), count(case when if_in = ? then 1 end) from hwgl%2 "
                          "group by jhid, %1")
        .arg(key, where.isEmpty() ? QString() : QStringLiteral(" where (%1)").arg(where));
}

void add(Count& c, const db::Statement& st, int first) {
    c.units += st.value(first).toInt();
    c.inStock += st.value(first + 1).toInt();
}

// Adds each line's numbers to what is kept; a line not kept yet is made. The
// lines go in one order (the map's) in every transaction, so that two desks
// moving units between the same lines lock them in the same order.
void addLines(db::Connection& conn, const Tally& delta) {
    std::vector<std::pair<Line, Count>> rows;
    for (const auto& [line, count] : delta) {
        if (count.units != 0 || count.inStock != 0)
            rows.emplace_back(line, count);
    }
    for (size_t at = 0; at < rows.size(); at += kLinesPerStatement) {
        const size_t n = std::min(rows.size() - at, size_t(kLinesPerStatement));
        QStringList values;
        db::Params params;
        for (size_t i = at; i < at + n; ++i) {
            values << QStringLiteral("(?, ?, ?, ?)");
            params.insert(params.end(),
                          {rows[i].first.hwmc, rows[i].first.jhid, rows[i].second.units, rows[i].second.inStock});
        }
        conn.exec(QStringLiteral("INSERT INTO kcsl (hwmc, jhid, zs, kc) VALUES ") + values.join(QStringLiteral(", ")) +
                      kAdd,
                  params);
    }
}

} // namespace

bool Changes::Code::operator<(const Code& o) const {
    if (hwmc.isNull() != o.hwmc.isNull())
        return hwmc.isNull();
    if (const int c = hwmc.toString().compare(o.hwmc.toString()); c != 0)
        return c < 0;
    return jhid < o.jhid;
}

void Changes::move(const std::optional<Place>& from, const std::optional<Place>& to) {
    if (from) {
        Count& c = raw_[Code{from->hwmc, supplierOf(from->jhid)}];
        c.units -= 1;
        c.inStock -= inStock(*from) ? 1 : 0;
    }
    if (to) {
        Count& c = raw_[Code{to->hwmc, supplierOf(to->jhid)}];
        c.units += 1;
        c.inStock += inStock(*to) ? 1 : 0;
    }
}

void Changes::add(const Tally& before, const Tally& after) {
    for (const auto& [line, count] : after) {
        lines_[line].units += count.units;
        lines_[line].inStock += count.inStock;
    }
    for (const auto& [line, count] : before) {
        lines_[line].units -= count.units;
        lines_[line].inStock -= count.inStock;
    }
}

void Changes::keep(db::Connection& conn) {
    Tally lines = std::move(lines_);
    lines_.clear();
    // The units' codes as the engine makes them keys, so that every desk
    // writes the lines in the same order.
    std::unique_ptr<db::Statement> lower;
    for (const auto& [code, count] : raw_) {
        if (count.units == 0 && count.inStock == 0)
            continue;
        db::Value key;
        if (!code.hwmc.isNull()) {
            if (!lower)
                lower = conn.prepare(QStringLiteral("select lower(CAST(? AS text))"));
            lower->reset();
            lower->bindAll({code.hwmc});
            lower->step();
            key = lower->value(0);
        }
        Count& c = lines[Line{key.isNull() ? QString() : key.toString(), code.jhid}];
        c.units += count.units;
        c.inStock += count.inStock;
    }
    raw_.clear();
    addLines(conn, lines);
}

void move(db::Connection& conn, const std::optional<Place>& from, const std::optional<Place>& to) {
    if (!from && !to)
        return;
    const bool sameLine = from && to && from->hwmc == to->hwmc && supplierOf(from->jhid) == supplierOf(to->jhid);
    if (from && to && !sameLine) {
        Changes two;
        two.move(from, to);
        two.keep(conn);
        return;
    }
    // One line, its key made by the statement itself.
    const Place& p = to ? *to : *from;
    const qint64 units = (to ? 1 : 0) - (from ? 1 : 0);
    const qint64 stock = (to && inStock(*to) ? 1 : 0) - (from && inStock(*from) ? 1 : 0);
    if (units == 0 && stock == 0)
        return;
    conn.exec(QStringLiteral("INSERT INTO kcsl (hwmc, jhid, zs, kc) VALUES (coalesce(lower(CAST(? AS text)), ''), ?, "
                             "?, ?)") +
                  kAdd,
              {p.hwmc, supplierOf(p.jhid), units, stock});
}

Tally tally(db::Connection& conn, const QString& where, const db::Params& params) {
    Tally out;
    auto st = conn.prepare(groupsSql(conn, where));
    db::Params all{kInStock};
    all.insert(all.end(), params.begin(), params.end());
    st->bindAll(all);
    while (st->step())
        add(out[lineOf(st->value(0), st->value(1))], *st, 2);
    return out;
}

void apply(db::Connection& conn, const Tally& before, const Tally& after) {
    Tally delta = after;
    for (const auto& [line, count] : before) {
        Count& d = delta[line];
        d.units -= count.units;
        d.inStock -= count.inStock;
    }
    addLines(conn, delta);
}

namespace {

// Keys as a condition: runs of consecutive keys as ranges, the rest listed.
// They are numbers the database gave, written into the statement so that any
// number of units fits in one.
QString keysCondition(const std::vector<qint64>& keys) {
    if (keys.empty())
        return QStringLiteral("1 = 0");
    QStringList ranges, single;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i;
        while (j + 1 < keys.size() && keys[j + 1] == keys[j] + 1)
            ++j;
        if (j - i >= 2)
            ranges << QStringLiteral("hwid between %1 and %2").arg(keys[i]).arg(keys[j]);
        else
            for (size_t k = i; k <= j; ++k)
                single << QString::number(keys[k]);
        i = j + 1;
    }
    if (!single.isEmpty())
        ranges << QStringLiteral("hwid in (%1)").arg(single.join(QLatin1Char(',')));
    return ranges.join(QStringLiteral(" or "));
}

} // namespace

SetWrite::SetWrite(db::Connection& conn, const QString& where, const db::Params& params) : conn_(conn) {
    std::vector<qint64> keys;
    auto st = conn.prepare(QStringLiteral("select hwid from hwgl where (%1) order by hwid").arg(where));
    st->bindAll(params);
    while (st->step())
        keys.push_back(st->value(0).toInt());
    units_ = keysCondition(keys);
    // Held before they are counted: a desk that changed one in between would
    // otherwise have its change counted twice, by itself and by done().
    if (!keys.empty())
        conn.exec(QStringLiteral("update hwgl set remark = remark where %1").arg(units_));
    before_ = tally(conn, units_);
    where_ = QStringLiteral("(%1) and (%2)").arg(units_, where);
    params_ = params;
}

void SetWrite::done() { apply(conn_, before_, tally(conn_, units_)); }

void SetWrite::done(Changes& changes) { changes.add(before_, tally(conn_, units_)); }

std::vector<Difference> check(db::Connection& conn) {
    // The kept lines and the full count in one statement, so that both are
    // read at one moment while other desks write.
    auto st = conn.prepare(QStringLiteral("select 0, CAST(hwmc AS text), jhid, zs, kc from kcsl union all select 1, ") +
                           groupsSql(conn, {}).mid(QStringLiteral("select ").size()));
    st->bindAll({kInStock});
    Tally kept, counted;
    while (st->step())
        add((st->value(0).toInt() == 0 ? kept : counted)[lineOf(st->value(1), st->value(2))], *st, 3);
    std::vector<Difference> out;
    Tally all = kept;
    all.insert(counted.begin(), counted.end());
    for (const auto& [line, unused] : all) {
        Difference d{line, {}, {}};
        if (const auto k = kept.find(line); k != kept.end())
            d.kept = k->second;
        if (const auto c = counted.find(line); c != counted.end())
            d.counted = c->second;
        if (!(d.kept == d.counted))
            out.push_back(d);
    }
    return out;
}

std::vector<Difference> mend(db::Connection& conn) {
    db::Transaction tx(conn);
    std::vector<Difference> found = check(conn);
    Tally before, after;
    for (const Difference& d : found) {
        before[d.line] = d.kept;
        after[d.line] = d.counted;
    }
    apply(conn, before, after);
    tx.commit();
    return found;
}

QStringList describe(db::Connection& conn, const std::vector<Difference>& differences) {
    QStringList out;
    for (const Difference& d : differences) {
        QString supplier;
        if (d.line.jhid == kNoSupplier) {
            supplier = QStringLiteral("（无进货单位）");
        } else {
            const db::Value name = conn.scalar(QStringLiteral("select dwmc from jhdw where jhid = ?"), {d.line.jhid});
            supplier = name.isNull() ? QStringLiteral("进货单位 %1").arg(d.line.jhid)
                                     : QStringLiteral("%1（%2）").arg(name.toString()).arg(d.line.jhid);
        }
        out << QStringLiteral("型号 %1，%2：记录 共 %3 台、在库 %4 台，实有 共 %5 台、在库 %6 台")
                   .arg(d.line.hwmc.isEmpty() ? QStringLiteral("（无型号）") : d.line.hwmc, supplier)
                   .arg(d.kept.units)
                   .arg(d.kept.inStock)
                   .arg(d.counted.units)
                   .arg(d.counted.inStock);
    }
    return out;
}

} // namespace units::stockcounts
