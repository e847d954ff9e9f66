#include "data/pagedrows.h"

#include "data/rowstore.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace data {

void KeyRuns::push(qint64 key) {
    if (!runs_.empty()) {
        Run& r = runs_.back();
        if (r.first + r.count == key) {
            ++r.count;
            ++size_;
            return;
        }
    }
    runs_.push_back({key, size_, 1});
    ++size_;
}

size_t KeyRuns::runOf(qint64 pos) const {
    const auto it =
        std::upper_bound(runs_.begin(), runs_.end(), pos, [](qint64 p, const Run& r) { return p < r.start; });
    return static_cast<size_t>(it - runs_.begin()) - 1;
}

qint64 KeyRuns::at(qint64 pos) const {
    const Run& r = runs_[runOf(pos)];
    return r.first + (pos - r.start);
}

void KeyRuns::erase(qint64 pos) {
    const size_t i = runOf(pos);
    Run& r = runs_[i];
    const qint64 offset = pos - r.start;
    if (r.count == 1) {
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (offset == 0) {
        ++r.first;
        --r.count;
    } else if (offset == r.count - 1) {
        --r.count;
    } else {
        // Split: the keys after the one taken out make a run of their own.
        const Run tail{r.first + offset + 1, pos + 1, r.count - offset - 1};
        r.count = offset;
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    }
    --size_;
    for (Run& later : runs_)
        if (later.start > pos)
            --later.start;
}

void KeyRuns::truncate(qint64 n) {
    if (n >= size_)
        return;
    if (n <= 0) {
        runs_.clear();
        size_ = 0;
        return;
    }
    const size_t i = runOf(n - 1);
    runs_.resize(i + 1);
    runs_.back().count = n - runs_.back().start;
    size_ = n;
}

PagedRows::PagedRows(db::Connection& conn, const QString& table, const QString& key, const QString& where,
                     db::Params params, const Paging& paging)
    : conn_(conn), table_(table), key_(key), where_(where), params_(std::move(params)), paging_(paging),
      slice_(std::max<qint64>(1, paging.firstSlice)) {}

std::unique_ptr<db::Statement> PagedRows::describe() const {
    return conn_.prepare(QStringLiteral("select * from %1 where 1=2").arg(table_));
}

void PagedRows::begin(int keyField) {
    keyField_ = keyField;
    auto st = conn_.prepare(QStringLiteral("select min(%1), max(%1) from %2").arg(key_, table_));
    if (st->step() && st->kind(0) != db::CellKind::Null) {
        next_ = st->int64(0);
        last_ = st->int64(1);
    } else {
        next_ = 1;
        last_ = 0;
    }
}

qint64 PagedRows::collectSlice() {
    if (complete())
        return 0;
    QElapsedTimer clock;
    clock.start();
    const qint64 lo = next_;
    const qint64 hi = last_ - lo < slice_ ? last_ : lo + slice_ - 1;
    // "is true" keeps the criteria from choosing an index of their own (a
    // date range's, say): each slice is then a range of the key's index, and
    // costs its width whatever the criteria are.
    const QString cond = where_.isEmpty() ? QString() : QStringLiteral("(%1) is true and ").arg(where_);
    auto st = conn_.prepare(
        QStringLiteral("select %1 from %2 where %3%1 between ? and ? order by %1").arg(key_, table_, cond));
    db::Params params = params_;
    params.emplace_back(lo);
    params.emplace_back(hi);
    st->bindAll(params);
    const qint64 before = keys_.size();
    while (st->step())
        keys_.push(st->int64(0));
    next_ = hi + 1;
    // A slice should take some tens of milliseconds: long enough that the
    // statement and the views' update after it cost little beside its rows,
    // short enough that the window answers.
    const qint64 ms = clock.elapsed();
    if (ms < 25)
        slice_ = std::min(slice_ * 2, std::max(paging_.maxSlice, paging_.firstSlice));
    else if (ms > 80)
        slice_ = std::max(slice_ / 2, std::min<qint64>(paging_.firstSlice, 1024));
    return keys_.size() - before;
}

void PagedRows::push(qint64 key, const char* row) {
    keys_.push(key);
    kept_[key] = row;
}

void PagedRows::erase(qint64 pos) { keys_.erase(pos); }

void PagedRows::truncate(qint64 n) { keys_.truncate(n); }

const char* PagedRows::row(qint64 pos) {
    if (auto it = kept_.find(keys_.at(pos)); it != kept_.end())
        return it->second;
    const Place& at = place(pos);
    return pages_.at(at.page).cells.data() + at.offset;
}

bool PagedRows::isGone(qint64 pos) {
    if (kept_.contains(keys_.at(pos)))
        return false;
    return place(pos).gone;
}

const PagedRows::Place& PagedRows::place(qint64 pos) {
    const qint64 key = keys_.at(pos);
    auto it = places_.find(key);
    if (it == places_.end()) {
        readPage(pos);
        it = places_.find(key);
    }
    pages_.at(it->second.page).used = ++tick_;
    return it->second;
}

void PagedRows::readPage(qint64 pos) {
    // The page around the position, less the rows already kept.
    const qint64 from = pos / paging_.pageRows * paging_.pageRows;
    const qint64 to = std::min<qint64>(from + paging_.pageRows, keys_.size());
    std::vector<qint64> keys;
    for (qint64 p = from; p < to; ++p) {
        const qint64 k = keys_.at(p);
        if (!places_.contains(k) && !kept_.contains(k))
            keys.push_back(k);
    }

    // One range of the key's index when the keys lie close together (rows of
    // the range that are not asked for are passed over), else the keys
    // themselves: never an "or" of both, which an engine may answer by
    // reading the whole table.
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    const bool range = *high - *low < 8 * static_cast<qint64>(keys.size());
    db::Params params;
    QString condition;
    if (range) {
        condition = QStringLiteral("%1 between ? and ?").arg(key_);
        params = {*low, *high};
    } else {
        QStringList marks;
        for (qint64 k : keys) {
            marks << QStringLiteral("?");
            params.emplace_back(k);
        }
        condition = QStringLiteral("%1 in (%2)").arg(key_, marks.join(QLatin1Char(',')));
    }
    auto st = conn_.prepare(QStringLiteral("select * from %1 where %2 order by %3").arg(table_, condition, key_));
    st->bindAll(params);
    const int n = st->columnCount();
    const std::unordered_set<qint64> wanted(keys.begin(), keys.end());

    Page page;
    std::unordered_map<qint64, size_t> found;
    while (st->step()) {
        const qint64 key = st->int64(keyField_);
        if (range && !wanted.contains(key))
            continue;
        found.emplace(key, page.cells.size());
        for (int c = 0; c < n; ++c) {
            switch (st->kind(c)) {
            case db::CellKind::Null: RowStore::putNull(page.cells); break;
            case db::CellKind::Integer: RowStore::putInt(page.cells, st->int64(c)); break;
            case db::CellKind::Real: RowStore::putReal(page.cells, st->real(c)); break;
            case db::CellKind::Text: RowStore::putText(page.cells, st->utf8(c)); break;
            }
        }
    }
    st.reset();

    // Made room for before it is kept: the page read stays.
    while (!pages_.empty() && static_cast<int>(pages_.size()) >= paging_.pagesKept) {
        auto oldest = std::min_element(pages_.begin(), pages_.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        for (qint64 k : oldest->second.keys)
            places_.erase(k);
        pages_.erase(oldest);
    }
    const quint64 id = ++lastPage_;
    for (qint64 k : keys) {
        if (auto it = found.find(k); it != found.end()) {
            places_[k] = {id, it->second, false};
            continue;
        }
        // Removed since the keys were collected: its key and empty cells.
        places_[k] = {id, page.cells.size(), true};
        for (int c = 0; c < n; ++c) {
            if (c == keyField_)
                RowStore::putInt(page.cells, k);
            else
                RowStore::putNull(page.cells);
        }
    }
    page.keys = std::move(keys);
    page.used = ++tick_;
    pages_.emplace(id, std::move(page));
}

} // namespace data
