/*
 * Keeps stock-takes in the database: a count row in pd, one line per model in pdmx, and one row
 * per scan in pdsm. start builds the lines from the model list and the stock in hwgl. scan,
 * undoLastScan and setCounted change a line, each inside a transaction that first passes lockOpen,
 * so they take turns with finish. lines compares each line's counted quantity with the stock and
 * with the moves in hwll. finish writes the differences and puts units into or out of stock
 * through UnitRows. Prepared statements and the folded line keys of the last scanned count are
 * cached in members.
 */
#include "units/stocktake.h"

#include "core/codes.h"
#include "data/session.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <set>

namespace units {

using core::codes::kInStock;
using core::codes::kIssued;

namespace {

// A moment as the history records it: to the second, so that the two compare alike.
QDateTime toTheSecond(QDateTime t) {
    // The time is rebuilt from hours, minutes and seconds, keeping the date, so 10:15:30.250
    // becomes 10:15:30.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

// Blanks are dropped, then letters lower-cased, so " ab 12" and "AB12" both give "ab12"; scan and
// the move map match models by this key.
QString key(const QString& model) { return StockTake::folded(model).toLower(); }

// The column indexes follow kCountColumns: 0 is pdid through 7 bz; a null jsrq leaves finished
// invalid.
Count countFrom(const db::Statement& st) {
    Count c;
    c.id = st.value(0).toInt();
    c.started = st.value(1).toDateTime();
    c.finished = st.value(2).isNull() ? QDateTime() : st.value(2).toDateTime();
    c.operatorCode = st.value(3).toString();
    c.operatorName = st.value(4).toString();
    c.state = st.value(5).toString();
    c.category = st.value(6).toString();
    c.note = st.value(7).toString();
    return c;
}

// Shared by inProgress, count and counts, so that countFrom can read every result the same way.
const QString kCountColumns = QStringLiteral("pdid, ksrq, jsrq, op_code, op_name, zt, type_name, bz");

} // namespace

// Counted gives empty text; the others show the code as given, not folded.
QString messageFor(ScanResult r, const QString& code) {
    switch (r) {
    case ScanResult::Counted: return {};
    case ScanResult::Unknown: return QStringLiteral("没有型号是 %1").arg(code);
    case ScanResult::OutsideCount: return QStringLiteral("型号 %1 不在本次盘点的类别中").arg(code);
    case ScanResult::Closed: return QStringLiteral("这次盘点已经结束");
    }
    // Reached only for a value outside the enum.
    return {};
}

StockTake::StockTake(db::Connection& conn)
    : conn_(conn), units_(conn), desk_(data::session::desk()), operatorCode_(data::session::operatorCode()),
      operatorName_(data::session::operatorName()) {}

StockTake::~StockTake() = default;

// Only whitespace is removed and case is kept: "AB 12\t" gives "AB12".
QString StockTake::folded(const QString& code) {
    QString out;
    out.reserve(code.size());
    for (QChar ch : code)
        if (!ch.isSpace())
            out += ch;
    return out;
}

// Should more than one count be marked in progress, the one with the highest pdid is returned.
std::optional<Count> StockTake::inProgress() {
    auto st =
        conn_.prepare(QStringLiteral("select %1 from pd where zt = ? order by pdid desc limit 1").arg(kCountColumns));
    st->bind(1, kCounting);
    if (!st->step())
        return std::nullopt;
    return countFrom(*st);
}

std::optional<Count> StockTake::count(qint64 id) {
    auto st = conn_.prepare(QStringLiteral("select %1 from pd where pdid = ?").arg(kCountColumns));
    st->bind(1, id);
    if (!st->step())
        return std::nullopt;
    return countFrom(*st);
}

// Each row read becomes one Count until step returns false.
std::vector<Count> StockTake::counts() {
    std::vector<Count> out;
    for (auto st = conn_.prepare(QStringLiteral("select %1 from pd order by pdid desc").arg(kCountColumns));
         st->step();)
        out.push_back(countFrom(*st));
    return out;
}

// Counted per hwmc exactly as stored; units with a null model are left out.
std::vector<std::pair<QString, qint64>> StockTake::stockByModel() {
    std::vector<std::pair<QString, qint64>> out;
    auto st = conn_.prepare(QStringLiteral("select hwmc, count(*) from hwgl where if_in = ? group by hwmc"));
    st->bind(1, kInStock);
    while (st->step())
        if (!st->value(0).isNull())
            out.emplace_back(st->value(0).toString(), st->value(1).toInt());
    return out;
}

// The transaction is serialized on "pd", so the check for an open count and the insert of a new
// one run as one step against other desks doing the same; the thrown DbError names the open
// count's number.
qint64 StockTake::start(const QString& category, const QString& note) {
    db::Transaction t(conn_);
    conn_.serialize(QStringLiteral("pd"));
    const db::Value open = conn_.scalar(QStringLiteral("select pdid from pd where zt = ?"), {kCounting});
    if (!open.isNull())
        throw db::DbError(QStringLiteral("盘点 %1 正在进行，一次只能有一个盘点").arg(open.toInt()));
    conn_.exec(QStringLiteral("insert into pd (ksrq, op_code, op_name, zt, type_name, bz) values (?, ?, ?, ?, ?, ?)"),
               {toTheSecond(QDateTime::currentDateTime()), db::textOrNull(operatorCode_), db::textOrNull(operatorName_),
                kCounting, db::textOrNull(category), db::textOrNull(note)});
    // The new pd row's id becomes the pdid of every line written below.
    const qint64 id = conn_.lastInsertId();

    // The model list's spelling of a model, then the units' for models not in the list.
    std::map<QString, std::pair<QString, qint64>> models;
    {
        // An empty category reads every model; otherwise only the models of that type_name.
        auto st = conn_.prepare(category.isEmpty() ? QStringLiteral("select xh from hwxh")
                                                   : QStringLiteral("select xh from hwxh where type_name = ?"));
        if (!category.isEmpty())
            st->bind(1, category);
        // Keys are lower-cased, and emplace ignores a later key that is already there, so among
        // spellings that differ only in case, the first one read names the line; empty names are
        // skipped.
        while (st->step())
            if (const QString xh = st->value(0).toString(); !xh.isEmpty())
                models.emplace(xh.toLower(), std::make_pair(xh, 0));
    }
    // Stock joins a line case-insensitively: list "AB12" with 3 units stored as "ab12" and 2 as
    // "AB12" gives one line AB12 with 5. A model in stock but not in the list gets a line of its
    // own only in a whole-warehouse count.
    for (const auto& [model, n] : stockByModel()) {
        auto it = models.find(model.toLower());
        if (it != models.end())
            it->second.second += n;
        else if (category.isEmpty())
            models.emplace(model.toLower(), std::make_pair(model, n));
    }
    // zmsl is the stock at the start and spsl starts at 0 counted.
    auto insert = conn_.prepare(QStringLiteral("insert into pdmx (pdid, hwmc, zmsl, spsl) values (?, ?, ?, 0)"));
    // Lines are written in the map's lower-case order, one row per model.
    for (const auto& [lower, line] : models) {
        insert->reset();
        insert->bindAll({id, line.first, line.second});
        insert->step();
    }
    insert->reset();
    t.commit();
    return id;
}

// True only when the count exists and its state is still kCounting; a missing row gives false, as
// a finished or abandoned count does. Callers must already hold their transaction.
bool StockTake::lockOpen(qint64 id) {
    // Scans, typed counts and the finish of one count take turns (the file's
    // write lock does so anyway), so the finish sees every scan or none.
    conn_.serialize(QStringLiteral("pd:%1").arg(id));
    // The state statement is prepared once and reused; resetting it before and after keeps it from
    // being left in the middle of a result.
    if (!state_)
        state_ = conn_.prepare(QStringLiteral("select zt from pd where pdid = ?"));
    state_->reset();
    state_->bind(1, id);
    const bool open = state_->step() && state_->value(0).toString() == kCounting;
    state_->reset();
    return open;
}

// A scan adds one to the line whose folded key matches, and records the scan with time, operator
// and desk.
ScanOutcome StockTake::scan(qint64 id, const QString& code) {
    const QString wanted = key(code);
    // A code made only of blanks folds to nothing and is Unknown without touching the database.
    if (wanted.isEmpty())
        return {ScanResult::Unknown};
    db::Transaction t(conn_);
    // A closed count returns without commit, so nothing is written.
    if (!lockOpen(id))
        return {ScanResult::Closed};
    // The count's lines, compared with blanks dropped on both sides.
    if (linesOf_ != id) {
        // Rebuilt only when scanning into another count, since a count's lines never change after
        // start; if two lines fold to the same key, the first read is kept.
        lineKeys_.clear();
        auto st = conn_.prepare(QStringLiteral("select mxid, hwmc from pdmx where pdid = ?"));
        st->bind(1, id);
        while (st->step())
            lineKeys_.emplace(key(st->value(1).toString()),
                              std::make_pair(st->value(0).toInt(), st->value(1).toString()));
        linesOf_ = id;
    }
    // mxid 0 stands for "no line found".
    qint64 mxid = 0;
    QString model;
    if (const auto it = lineKeys_.find(wanted); it != lineKeys_.end()) {
        mxid = it->second.first;
        model = it->second.second;
    }
    if (!mxid) {
        // With no line, the whole model list is compared by the same key: a match means the model
        // is outside this count's category, so the list's spelling is returned with OutsideCount.
        for (auto st = conn_.prepare(QStringLiteral("select xh from hwxh")); st->step();)
            if (key(st->value(0).toString()) == wanted)
                return {ScanResult::OutsideCount, st->value(0).toString()};
        return {ScanResult::Unknown};
    }
    // Both statements are prepared together, so checking addScan_ covers increment_ too.
    if (!addScan_) {
        addScan_ =
            conn_.prepare(QStringLiteral("insert into pdsm (pdid, hwmc, smsj, op_code, gzz) values (?, ?, ?, ?, ?)"));
        increment_ = conn_.prepare(QStringLiteral("update pdmx set spsl = spsl + 1 where mxid = ?"));
    }
    addScan_->reset();
    // The desk stored in gzz is what undoLastScan and recentScans filter on.
    addScan_->bindAll(
        {id, model, toTheSecond(QDateTime::currentDateTime()), db::textOrNull(operatorCode_), db::textOrNull(desk_)});
    addScan_->step();
    addScan_->reset();
    increment_->reset();
    increment_->bind(1, mxid);
    // The line is incremented in the database rather than written from a value read here, so scans
    // from several desks add up.
    increment_->step();
    increment_->reset();
    // Read back inside the transaction, so the result includes other desks' scans: after two
    // earlier scans at any desks, this one returns 3.
    const qint64 counted = conn_.scalar(QStringLiteral("select spsl from pdmx where mxid = ?"), {mxid}).toInt();
    t.commit();
    return {ScanResult::Counted, model, counted};
}

std::optional<QString> StockTake::undoLastScan(qint64 id) {
    db::Transaction t(conn_);
    if (!lockOpen(id))
        return std::nullopt;
    // Only this desk's scans are undone, the latest by smid first.
    auto st = conn_.prepare(
        QStringLiteral("select smid, hwmc from pdsm where pdid = ? and gzz = ? order by smid desc limit 1"));
    st->bindAll({id, desk_});
    if (!st->step())
        return std::nullopt;
    const qint64 smid = st->value(0).toInt();
    const QString model = st->value(1).toString();
    // The statement is released before pdsm is changed.
    st.reset();
    // The line is found by count and model as the scan stored it; a spsl of 2 becomes 1, one of 0
    // stays 0.
    conn_.exec(QStringLiteral("delete from pdsm where smid = ?"), {smid});
    // A count typed in since may already be below the scans it replaced.
    conn_.exec(QStringLiteral("update pdmx set spsl = case when spsl > 0 then spsl - 1 else 0 end "
                              "where pdid = ? and hwmc = ?"),
               {id, model});
    t.commit();
    return model;
}

// The limit is written into the SQL as a number, so at most `limit` models are returned, newest
// first.
std::vector<QString> StockTake::recentScans(qint64 id, int limit) {
    std::vector<QString> out;
    auto st = conn_.prepare(
        QStringLiteral("select hwmc from pdsm where pdid = ? and gzz = ? order by smid desc limit %1").arg(limit));
    st->bindAll({id, desk_});
    while (st->step())
        out.push_back(st->value(0).toString());
    return out;
}

// A negative quantity is refused before any transaction is opened.
bool StockTake::setCounted(qint64 id, const QString& model, qint64 counted) {
    if (counted < 0)
        return false;
    db::Transaction t(conn_);
    if (!lockOpen(id))
        return false;
    // qrsj records when the count was typed; lines marks a line as moved only for moves later than
    // this. An update touching anything other than exactly one row returns false without commit.
    if (conn_.exec(QStringLiteral("update pdmx set spsl = ?, qrsj = ? where pdid = ? and hwmc = ?"),
                   {counted, toTheSecond(QDateTime::currentDateTime()), id, model}) != 1)
        return false;
    t.commit();
    return true;
}

std::vector<CountLine> StockTake::lines(qint64 id) {
    const std::optional<Count> c = count(id);
    if (!c)
        return {};
    // Whether the count runs decides both where the stock comes from and how far the move window
    // reaches.
    const bool running = c->state == kCounting;

    // The latest move of each model since the count started (up to its end),
    // other than the count's own.
    std::map<QString, QDateTime> moved;
    {
        // Moves since the start, leaving out the stock gain and loss events that a count's finish
        // writes; a closed count also stops at its finish time.
        auto st = conn_.prepare(
            running ? QStringLiteral("select hwmc, czsj from hwll where czsj >= ? and cz <> ? and cz <> ?")
                    : QStringLiteral("select hwmc, czsj from hwll where czsj >= ? and cz <> ? and cz <> ? "
                                     "and czsj <= ?"));
        db::Params p = {c->started, core::codes::eventText(core::codes::UnitEvent::StockGain),
                        core::codes::eventText(core::codes::UnitEvent::StockLoss)};
        if (!running)
            p.push_back(c->finished);
        st->bindAll(p);
        while (st->step()) {
            // Keyed by the folded model, holding the latest move time seen for it.
            QDateTime& latest = moved[key(st->value(0).toString())];
            latest = std::max(latest, st->value(1).toDateTime());
        }
    }
    // Stock now, keyed by the lower-cased model only, without folding.
    std::map<QString, qint64> stock;
    if (running)
        for (const auto& [model, n] : stockByModel())
            stock[model.toLower()] += n;

    std::vector<CountLine> out;
    // The left join keeps a line whose model has left the model list; its name is then empty.
    auto st = conn_.prepare(QStringLiteral("select m.hwmc, x.mc, m.zmsl, m.spsl, m.jssl, m.qrsj from pdmx m "
                                           "left join hwxh x on x.xh = m.hwmc where m.pdid = ? order by m.hwmc"));
    st->bind(1, id);
    while (st->step()) {
        CountLine l;
        l.model = st->value(0).toString();
        l.name = st->value(1).toString();
        l.atStart = st->value(2).toInt();
        l.counted = st->value(3).toInt();
        // A running count compares with the stock now, 0 when no unit of the model is in stock.
        if (running) {
            const auto s = stock.find(l.model.toLower());
            l.inStock = s == stock.end() ? 0 : s->second;
        } else {
            // A closed count uses jssl, the stock that finish saved; when jssl is null, the stock
            // at the start is used.
            l.inStock = st->value(4).isNull() ? l.atStart : st->value(4).toInt();
        }
        // Moved when a move exists and the line was never typed, or the latest move came after the
        // typing: typed at 10:00 with an issue at 10:05 is moved, with one at 9:55 it is not.
        if (const auto m = moved.find(key(l.model)); m != moved.end()) {
            const db::Value confirmed = st->value(5);
            l.moved = confirmed.isNull() || m->second > confirmed.toDateTime();
        }
        out.push_back(l);
    }
    return out;
}

// Differences +2, -3 and 0 give models 2, gained 2, lost 3; a zero difference adds nothing to
// either sum.
CountDifferences StockTake::differences(qint64 id) {
    CountDifferences d;
    for (const CountLine& l : lines(id)) {
        const qint64 diff = l.difference();
        if (diff)
            ++d.models;
        if (diff > 0)
            d.gained += diff;
        else
            d.lost -= diff;
    }
    return d;
}

// Finishes the count only while it is open; everything below runs in one transaction.
bool StockTake::finish(qint64 id, const QDate& today) {
    db::Transaction t(conn_);
    if (!lockOpen(id))
        return false;
    const QString number = QString::number(id);
    // The lines are read after the lock, so the stock they hold is the stock saved as jssl and
    // corrected below.
    const std::vector<CountLine> all = lines(id);

    // The stock and the difference saved here are what lines and differences report once the count
    // is closed.
    auto keep = conn_.prepare(QStringLiteral("update pdmx set jssl = ?, cy = ? where pdid = ? and hwmc = ?"));
    for (const CountLine& l : all) {
        keep->reset();
        keep->bindAll({l.inStock, l.difference(), id, l.model});
        keep->step();
    }
    keep.reset();

    // 盘盈: new units in stock, as a stock-in without a supplier leaves them.
    const QString gainRemark = QStringLiteral("盘盈 盘点 ") + number;
    // This content goes into each unit's history for the units taken in and taken out below.
    const QString content = QStringLiteral("盘点 ") + number;
    // A line counted above the stock gets `difference` new units, in stock from today, with no
    // supplier; the per-row callback does nothing.
    for (const CountLine& l : all) {
        if (l.difference() <= 0)
            continue;
        units_.insertCopies(
            {{QStringLiteral("hwmc"), QStringLiteral("if_in"), QStringLiteral("rkrq"), QStringLiteral("remark")},
             {l.model, kInStock, db::Value(today), gainRemark}},
            static_cast<int>(l.difference()), [](int, const std::vector<db::Value>&) {},
            core::codes::UnitEvent::StockGain, content);
    }

    // 盘亏: the units an issue would take first (the lowest numbers in stock) leave stock.
    std::vector<qint64> lost;
    // For a line short by n, the n lowest-numbered units in stock are chosen: short by 2 with
    // units 7, 9 and 12 in stock takes 7 and 9.
    auto first =
        conn_.prepare(QStringLiteral("select hwid from hwgl where hwmc = ? and if_in = ? order by hwid limit ?"));
    for (const CountLine& l : all) {
        if (l.difference() >= 0)
            continue;
        first->reset();
        first->bindAll({l.model, kInStock, -l.difference()});
        while (first->step())
            lost.push_back(first->value(0).toInt());
    }
    first->reset();
    // Still in stock as read: a unit issued at another desk in between spoils the finish.
    const std::vector<qint64> taken =
        units_.updateMany(lost, {{QStringLiteral("if_in")}, {kInStock}},
                          {{QStringLiteral("if_in"), QStringLiteral("khmc"), QStringLiteral("pjh"),
                            QStringLiteral("ckrq"), QStringLiteral("remark")},
                           {kIssued, QStringLiteral("盘亏"), QStringLiteral("PD") + number, db::Value(today),
                            QStringLiteral("盘亏 盘点 ") + number}},
                          core::codes::UnitEvent::StockLoss, content);
    // updateMany returns only the units it changed; any unit no longer in stock makes the counts
    // differ, and the throw leaves the transaction uncommitted, with the count still open.
    if (taken.size() != lost.size())
        throw db::DbError(QStringLiteral("其他用户正在出入库，请稍后再完成盘点"));

    // Only now is the count marked finished with its end time, so lines switches to the saved
    // jssl.
    conn_.exec(QStringLiteral("update pd set zt = ?, jsrq = ? where pdid = ?"),
               {kCountFinished, toTheSecond(QDateTime::currentDateTime()), id});
    t.commit();
    return true;
}

// Only the state and end time change; lines and scans stay as they were.
bool StockTake::abandon(qint64 id) {
    db::Transaction t(conn_);
    if (!lockOpen(id))
        return false;
    conn_.exec(QStringLiteral("update pd set zt = ?, jsrq = ? where pdid = ?"),
               {kCountAbandoned, toTheSecond(QDateTime::currentDateTime()), id});
    t.commit();
    return true;
}

} // namespace units
