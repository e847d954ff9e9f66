#include "reports/stocksummary.h"

#include "core/codes.h"
#include "core/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>

namespace reports {

using core::codes::kInStock;
using core::codes::kIssued;

QString soldInStoreCondition() { return QStringLiteral("mcid is not null"); }

queries::GoodsQuery goodsQueryFor(const SummaryQuery& query, Figure figure) {
    queries::GoodsQuery q;
    q.category = query.category;
    q.supplier = query.supplier;
    switch (figure) {
    case Figure::InStock: q.state = kInStock; break;
    case Figure::Received: q.stockIn = query.period; break;
    case Figure::Issued:
        q.state = kIssued;
        q.issue = query.period;
        break;
    }
    return q;
}

namespace {

// The lines under construction, by key, in the order first met.
class Lines {
public:
    ModelLine& at(const QString& key, const db::Value& code) {
        const auto it = index_.constFind(key);
        if (it != index_.constEnd())
            return lines_[*it];
        index_.insert(key, static_cast<int>(lines_.size()));
        ModelLine l;
        l.key = key;
        l.xh = code.toString();
        lines_.push_back(l);
        return lines_.back();
    }
    std::vector<ModelLine>& all() { return lines_; }

private:
    QHash<QString, int> index_;
    std::vector<ModelLine> lines_;
};

// The goods query's conditions for a figure. The days are read from the date
// index alone: it carries every column the counts by model and day use. The
// supplier is compared there too ("+" keeps the engine from reading the
// supplier's units through their own index instead).
data::Criteria criteriaFor(const SummaryQuery& query, Figure figure) {
    queries::GoodsQuery q = goodsQueryFor(query, figure);
    std::optional<DayRange>& range = figure == Figure::Received ? q.stockIn : q.issue;
    if (!range)
        return queries::goodsCriteria(q);
    data::Criteria days;
    days.days(figure == Figure::Received ? QStringLiteral("rkrq") : QStringLiteral("ckrq"), *range);
    range.reset();
    const QString supplier = data::searchText(QStringLiteral("进货单位"), q.supplier);
    q.supplier.clear();
    data::Criteria c = queries::goodsCriteria(q);
    c.add(days.conjunction(), days.params());
    if (!supplier.isEmpty())
        c.add(QStringLiteral("+jhid in (select jhid from jhdw where dwmc = ?)"), {supplier});
    return c;
}

// The narrowing alone: a goods query without state or dates.
data::Criteria narrowing(const SummaryQuery& query) {
    queries::GoodsQuery q;
    q.category = query.category;
    q.supplier = query.supplier;
    return queries::goodsCriteria(q);
}

// Of the issued units a statement counts, those sold under a store sale.
QString storeCount() { return QStringLiteral("count(case when %1 then 1 end)").arg(soldInStoreCondition()); }

// Runs "select <key>, lower(<key>), <counts> from hwgl <criteria> group by <key>"
// and hands each group's line and statement on, the groups of `only` alone
// when it is given. `countParams` belong to the counts and are bound before
// the criteria's.
template <class F>
void byModel(db::Connection& conn, const QString& counts, const db::Params& countParams, const data::Criteria& criteria,
             const std::optional<QSet<QString>>& only, Lines& lines, F take) {
    const QString key = conn.groupingKey(QStringLiteral("hwmc"));
    auto st = conn.prepare(
        QStringLiteral("select %1, lower(%1), %2 from hwgl%3 group by %1").arg(key, counts, criteria.where()));
    db::Params params = countParams;
    params.insert(params.end(), criteria.params().begin(), criteria.params().end());
    st->bindAll(params);
    while (st->step()) {
        const QString k = st->value(1).toString();
        // No code is in no category, an empty one may be.
        const db::Value code = st->value(0);
        if (!only || (!code.isNull() && only->contains(k)))
            take(lines.at(k, code), *st);
    }
}

// The models of the chosen category, by key, as the goods query's category
// finds their units (hwmc in the category's codes, compared as codes are).
std::optional<QSet<QString>> categoryKeys(db::Connection& conn, const SummaryQuery& query) {
    const QString category = core::trimmed(query.category);
    if (category.isEmpty())
        return std::nullopt;
    QSet<QString> keys;
    auto st = conn.prepare(QStringLiteral("select lower(xh) from hwxh where type_name = ? and xh is not null"));
    st->bindAll({category});
    while (st->step())
        keys.insert(st->value(0).toString());
    return keys;
}

// The query without its category. The category is a matter of the model, so
// units are counted by model and the category's models kept afterwards: in
// the statement the category would have the file read every unit of its
// models instead of the days asked, and the server compare every unit's code
// with the category's letter case aside, which is slow.
SummaryQuery anyCategory(SummaryQuery query) {
    query.category.clear();
    return query;
}

// Every model with units and how many of them are in stock, from the counts
// kept by model and supplier: the supplier narrows them as it narrows the
// units (by jhid), the category afterwards as for the movements.
void keptCounts(db::Connection& conn, const SummaryQuery& query, const std::optional<QSet<QString>>& only,
                Lines& lines) {
    const data::Criteria suppliers = narrowing(anyCategory(query));
    auto st = conn.prepare(QStringLiteral("select %1, sum(zs), sum(kc) from kcsl%2 group by %1 "
                                          "having sum(zs) <> 0 or sum(kc) <> 0")
                               .arg(conn.groupingKey(QStringLiteral("hwmc")), suppliers.where()));
    st->bindAll(suppliers.params());
    while (st->step()) {
        const QString k = st->value(0).toString();
        if (!only || only->contains(k)) {
            ModelLine& l = lines.at(k, k);
            l.inStock += st->value(2).toInt();
        }
    }
    // The line without a code keeps the units of no code and of an empty one
    // together; a category holds the empty code at most (a model may have it),
    // never the units of no code.
    if (only && only->contains(QString())) {
        data::Criteria none = suppliers;
        none.add(QStringLiteral("hwmc is null"));
        auto n = conn.prepare(
            QStringLiteral("select count(*), count(case when if_in = ? then 1 end) from hwgl%1").arg(none.where()));
        db::Params params{kInStock};
        params.insert(params.end(), none.params().begin(), none.params().end());
        n->bindAll(params);
        if (n->step() && n->value(0).toInt() > 0)
            lines.at(QString(), QString()).inStock -= n->value(1).toInt();
    }
}

// Names and categories of the models, found by code as the units find them.
// A code no model has is shown as one of its units has it.
void nameModels(db::Connection& conn, std::vector<ModelLine>& lines) {
    QHash<QString, int> byKey;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (!lines[i].key.isEmpty())
            byKey.insert(lines[i].key, i);
    }
    for (auto st = conn.prepare(QStringLiteral("select xh, mc, type_name, lower(xh) from hwxh")); st->step();) {
        const auto it = byKey.constFind(st->value(3).toString());
        if (it == byKey.constEnd())
            continue;
        ModelLine& l = lines[*it];
        l.xh = st->value(0).toString();
        l.mc = st->value(1).toString();
        l.typeName = st->value(2).toString();
        byKey.erase(it);
    }
    if (byKey.isEmpty())
        return;
    auto unit = conn.prepare(QStringLiteral("select hwmc from hwgl where hwmc = ? limit 1"));
    for (const int i : std::as_const(byKey)) {
        if (lines[i].xh != lines[i].key)
            continue; // met among the movements, with a unit's own code
        unit->reset();
        unit->bindAll({lines[i].xh});
        if (unit->step())
            lines[i].xh = unit->value(0).toString();
    }
}

// The day each model was last counted by a finished stock-take.
void lastCounts(db::Connection& conn, std::vector<ModelLine>& lines) {
    QHash<QString, int> byKey;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (!lines[i].key.isEmpty())
            byKey.insert(lines[i].key, i);
    }
    auto st = conn.prepare(QStringLiteral("select lower(m.hwmc), max(p.jsrq) from pdmx m join pd p on p.pdid = m.pdid "
                                          "where p.zt = ? group by lower(m.hwmc)"));
    st->bind(1, QStringLiteral("完成"));
    while (st->step()) {
        const auto it = byKey.constFind(st->value(0).toString());
        if (it != byKey.constEnd())
            lines[*it].lastCounted = st->value(1).toDateTime().date();
    }
}

} // namespace

Summary stockSummary(db::Connection& conn, const SummaryQuery& query) {
    Lines lines;
    const std::optional<QSet<QString>> models = categoryKeys(conn, query);
    const SummaryQuery byModelOnly = anyCategory(query);
    keptCounts(conn, query, models, lines);
    // The movements through the date indexes. A line met here first (a unit
    // stocked in by another desk a moment ago) simply starts at 0 in stock.
    byModel(conn, QStringLiteral("count(*)"), {}, criteriaFor(byModelOnly, Figure::Received), models, lines,
            [](ModelLine& l, db::Statement& st) { l.received += st.value(2).toInt(); });
    byModel(conn, QStringLiteral("count(*), ") + storeCount(), {}, criteriaFor(byModelOnly, Figure::Issued), models,
            lines, [](ModelLine& l, db::Statement& st) {
                const qint64 stores = st.value(3).toInt();
                l.inStores += stores;
                l.toDealers += st.value(2).toInt() - stores;
            });

    Summary s;
    s.lines = std::move(lines.all());
    nameModels(conn, s.lines);
    lastCounts(conn, s.lines);
    std::stable_sort(s.lines.begin(), s.lines.end(), [](const ModelLine& a, const ModelLine& b) {
        if (a.inStock != b.inStock)
            return a.inStock > b.inStock;
        return a.xh.compare(b.xh, Qt::CaseInsensitive) < 0;
    });
    for (const ModelLine& l : s.lines) {
        s.totals.inStock += l.inStock;
        s.totals.received += l.received;
        s.totals.toDealers += l.toDealers;
        s.totals.inStores += l.inStores;
    }
    return s;
}

std::vector<DayFigures> dailyMovement(db::Connection& conn, const SummaryQuery& query, const ModelLine& line) {
    std::map<QDate, DayFigures> days;
    const QString model = conn.groupingKey(QStringLiteral("hwmc"));
    const auto byDay = [&](const QString& column, const QString& counts, Figure figure, auto take) {
        // A model's line is shown only when the model is in the category.
        const data::Criteria c = criteriaFor(line.key.isEmpty() ? query : anyCategory(query), figure);
        // Every model's days, from the date index alone; the line's are kept:
        // its code letter case aside, or no code at all.
        auto st = conn.prepare(QStringLiteral("select %1, lower(%2), %3 from hwgl%4 group by %1, %2")
                                   .arg(column, model, counts, c.where()));
        st->bindAll(c.params());
        while (st->step()) {
            if (st->value(1).toString() != line.key)
                continue;
            // A date typed by hand may carry a time of day: it counts on its day.
            const QDate d = st->value(0).toDateTime().date();
            DayFigures& f = days[d];
            f.day = d;
            take(f, *st);
        }
    };
    byDay(QStringLiteral("rkrq"), QStringLiteral("count(*)"), Figure::Received,
          [](DayFigures& f, db::Statement& st) { f.received += st.value(2).toInt(); });
    byDay(QStringLiteral("ckrq"), QStringLiteral("count(*), ") + storeCount(), Figure::Issued,
          [](DayFigures& f, db::Statement& st) {
              const qint64 stores = st.value(3).toInt();
              f.inStores += stores;
              f.toDealers += st.value(2).toInt() - stores;
          });
    std::vector<DayFigures> out;
    out.reserve(days.size());
    for (const auto& [day, f] : days)
        out.push_back(f);
    return out;
}

} // namespace reports
