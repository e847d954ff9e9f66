/*
 * Keeps a paged list's keys in memory as runs of consecutive whole numbers and reads its rows a
 * page at a time when asked for. PagedRows::begin reads the table's largest key and starts a
 * KeyReader, which collects the keys on its own thread and connection; without a reopener,
 * readRest reads them at once on the list's connection. take() moves the keys handed over into
 * keys_ and, if the thread failed, reads the rest itself. row() finds a row written through the
 * list in kept_; otherwise it finds the row through places_, which may read its page with
 * readPage. Only pagesKept pages are kept, and the least recently used one goes first.
 */
#include "data/pagedrows.h"

#include "data/rowstore.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace data {

// A key one past the end of the last run lengthens that run. Any other key starts a run at
// position size_. For example, pushing 5, 6, 7 and 10 gives the runs {5, start 0, count 3} and
// {10, start 3, count 1}.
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

// Where the seam between the two lists continues a run, the runs merge. The other runs get new
// starts after this list's positions. `more` is left empty.
void KeyRuns::append(KeyRuns&& more) {
    for (Run r : more.runs_) {
        if (!runs_.empty() && runs_.back().first + runs_.back().count == r.first) {
            runs_.back().count += r.count;
        } else {
            r.start = size_;
            runs_.push_back(r);
        }
        size_ += r.count;
    }
    more.runs_.clear();
    more.size_ = 0;
}

// upper_bound finds the first run that starts after pos, and the run before it holds pos. This
// needs 0 <= pos < size. With starts 0 and 3, pos 4 gives end minus one, which is run 1.
size_t KeyRuns::runOf(qint64 pos) const {
    const auto it =
        std::upper_bound(runs_.begin(), runs_.end(), pos, [](qint64 p, const Run& r) { return p < r.start; });
    return static_cast<size_t>(it - runs_.begin()) - 1;
}

// For the run {10, start 3}, position 4 holds key 11.
qint64 KeyRuns::at(qint64 pos) const {
    const Run& r = runs_[runOf(pos)];
    return r.first + (pos - r.start);
}

// Removing a key from the middle of a run splits it. For example, with keys 5..9 in one run,
// erasing pos 2 (key 7) keeps {5, 0, 2} and adds {8, 3, 2}. The loop below then moves the tail's
// start to 2, like every later run.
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

// Keeps the first n positions. For example, with {5,0,3} and {10,3,4}, n = 4 keeps both runs, and
// the second is cut to a count of 1.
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

// The keys' pass on a thread of its own. The thread owns its connection
// and its statement; the keys read are handed over under the lock, as runs.
class KeyReader {
public:
    // thread_ is the last member, so run() starts only after every other member is made.
    KeyReader(std::function<std::unique_ptr<db::Connection>()> open, QString sql, db::Params params, qint64 lastKey,
              const Paging& paging, std::function<void()> arrived)
        : open_(std::move(open)), sql_(std::move(sql)), params_(std::move(params)), lastKey_(lastKey), paging_(paging),
          arrived_now_(std::move(arrived)), thread_([this] { run(); }) {}
    // Stops the pass: it interrupts a statement in progress, wakes a hand-over waiting on the
    // hold, and waits for the thread to end.
    ~KeyReader() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
            if (interrupt_)
                interrupt_();
        }
        changed_.notify_all();
        thread_.join();
    }

    // What came since the last take. `failed`: the pass ended before its
    // end, its keys so far handed over.
    struct Taken {
        KeyRuns keys;
        bool done = false;
        bool failed = false;
    };
    // With wait, blocks until keys have arrived or the pass is done. Without it, returns whatever
    // is there, which may be nothing.
    Taken take(bool wait) {
        std::unique_lock lock(m_);
        if (wait)
            changed_.wait(lock, [this] { return !arrived_.empty() || done_; });
        Taken t;
        t.keys.append(std::move(arrived_));
        t.done = done_;
        t.failed = failed_;
        return t;
    }
    void release() {
        {
            std::lock_guard lock(m_);
            held_ = false;
        }
        changed_.notify_all();
    }

private:
    void run() {
        db::hideWaitsOnThisThread();
        KeyRuns keys;
        bool failed = false;
        // Outlives the statement, and the interrupt that may reach it.
        std::unique_ptr<db::Connection> conn;
        try {
            conn = open_();
            {
                std::lock_guard lock(m_);
                // A stop asked for before the connection opened ends the pass without a failure.
                if (stop_)
                    return finish(keys, false);
                // Set under the lock so the destructor can interrupt this connection's statement.
                interrupt_ = conn->interrupter();
            }
            auto st = conn->prepare(sql_);
            st->bindAll(params_);
            QElapsedTimer clock;
            clock.start();
            bool first = true;
            qint64 n = 0;
            while (st->step()) {
                const qint64 key = st->int64(0);
                // Keys are read in order, so a key above the largest key seen at begin() belongs
                // to a row added later, and the pass stops there.
                if (key > lastKey_)
                    break;
                keys.push(key);
                // The first screen at once, then every few hundredths of a second.
                if (first ? ++n >= paging_.firstScreen : (++n & 1023) == 0 && clock.elapsed() >= paging_.handOverMs) {
                    if (!handOver(keys, first))
                        break;
                    first = false;
                    clock.restart();
                }
            }
            // The statement goes before the interrupt is cleared, and both go while the connection
            // still lives.
            st.reset();
            std::lock_guard lock(m_);
            interrupt_ = nullptr;
        } catch (const std::exception& e) {
            std::lock_guard lock(m_);
            interrupt_ = nullptr;
            // An error caused by the stop's own interrupt counts as no failure.
            failed = !stop_;
            if (failed)
                qWarning(
                    "keys of a list read on their own connection stopped: %s; the list's connection reads the rest",
                    e.what());
        }
        // Reached on every path, so take(true) never waits forever.
        finish(keys, failed);
    }
    // False when the list is gone.
    bool handOver(KeyRuns& keys, bool first) {
        std::unique_lock lock(m_);
        arrived_.append(std::move(keys));
        changed_.notify_all();
        if (arrived_now_)
            arrived_now_();
        if (first && paging_.holdKeys)
            changed_.wait(lock, [this] { return !held_ || stop_; });
        return !stop_;
    }
    // done_ lets a waiting take() return. failed_ tells it to read the rest on the list's
    // connection.
    void finish(KeyRuns& keys, bool failed) {
        {
            std::lock_guard lock(m_);
            arrived_.append(std::move(keys));
            failed_ = failed;
            done_ = true;
        }
        changed_.notify_all();
        if (arrived_now_)
            arrived_now_();
    }

    std::function<std::unique_ptr<db::Connection>()> open_;
    const QString sql_;
    const db::Params params_;
    const qint64 lastKey_;
    const Paging paging_;
    std::mutex m_;
    std::condition_variable changed_;
    KeyRuns arrived_;
    // held_ starts true, so a holdKeys pass pauses after the first screen until release().
    bool done_ = false, failed_ = false, stop_ = false, held_ = true;
    std::function<void()> interrupt_;
    const std::function<void()> arrived_now_;
    std::thread thread_; // last: it starts when everything else is made
};

PagedRows::PagedRows(db::Connection& conn, const QString& table, const QString& key, const QString& where,
                     db::Params params, const Paging& paging)
    : conn_(conn), table_(table), key_(key), where_(where), params_(std::move(params)), paging_(paging) {}

PagedRows::~PagedRows() = default;

// A statement that selects no rows, used for the table's columns.
std::unique_ptr<db::Statement> PagedRows::describe() const {
    return conn_.prepare(QStringLiteral("select * from %1 where 1=2").arg(table_));
}

QString PagedRows::keySql() const {
    return QStringLiteral("select %1 from %2%3 order by %1")
        .arg(key_, table_, where_.isEmpty() ? QString() : QStringLiteral(" where ") + where_);
}

// keyField is the column of the key in the rows that readPage reads. An empty table, where max()
// is Null, is complete at once with no keys.
void PagedRows::begin(int keyField, std::function<void()> arrived) {
    keyField_ = keyField;
    const db::Value last = conn_.scalar(QStringLiteral("select max(%1) from %2").arg(key_, table_));
    if (last.isNull()) {
        complete_ = true;
        return;
    }
    lastKey_ = last.toInt();
    // With a reopener, the keys come on a thread of their own. Otherwise every key is read here
    // before begin returns.
    if (auto open = conn_.reopener())
        reader_ =
            std::make_unique<KeyReader>(std::move(open), keySql(), params_, lastKey_, paging_, std::move(arrived));
    else
        readRest(std::numeric_limits<qint64>::min());
}

qint64 PagedRows::takeKeys(bool wait) {
    if (wait && reader_)
        reader_->release(); // wanted now: held no longer
    return take(wait);
}

// Needs reader_ unless complete_. Returns how many keys were added. After a failed pass, readRest
// resumes after the last key taken, and since keys arrive in ascending order, none is taken twice.
qint64 PagedRows::take(bool wait) {
    if (complete_)
        return 0;
    const qint64 before = keys_.size();
    KeyReader::Taken t = reader_->take(wait);
    keys_.append(std::move(t.keys));
    if (t.done) {
        reader_.reset();
        if (t.failed)
            readRest(keys_.empty() ? std::numeric_limits<qint64>::min() : keys_.last());
        complete_ = true;
    }
    return keys_.size() - before;
}

void PagedRows::releaseKeys() {
    if (reader_)
        reader_->release();
}

// Runs the whole key statement again and keeps only the keys above `after` and at most lastKey_.
void PagedRows::readRest(qint64 after) {
    auto st = conn_.prepare(keySql());
    st->bindAll(params_);
    while (st->step()) {
        const qint64 key = st->int64(0);
        if (key > lastKey_)
            break;
        if (key > after)
            keys_.push(key);
    }
    complete_ = true;
}

// A row written through the list is kept by its key, and kept_ is checked before any page.
// Positions may shift here, so the cached last row is dropped.
void PagedRows::push(qint64 key, const char* row) {
    lastRow_ = nullptr;
    keys_.push(key);
    kept_[key] = row;
}

void PagedRows::erase(qint64 pos) {
    lastRow_ = nullptr;
    keys_.erase(pos);
}

void PagedRows::truncate(qint64 n) {
    lastRow_ = nullptr;
    keys_.truncate(n);
}

// kept_ is looked up before places_, so a written row shadows the row as its page read it.
const char* PagedRows::row(qint64 pos) {
    // A row is read cell by cell: the last one found is found again at once.
    if (pos == lastPos_ && lastRow_)
        return lastRow_;
    const char* found;
    if (auto it = kept_.find(keys_.at(pos)); it != kept_.end()) {
        found = it->second;
    } else {
        const Place& at = place(pos);
        found = pages_.at(at.page).cells.data() + at.offset;
    }
    lastPos_ = pos;
    lastRow_ = found;
    return found;
}

bool PagedRows::isGone(qint64 pos) {
    if (kept_.contains(keys_.at(pos)))
        return false;
    return place(pos).gone;
}

// On a miss, the page around pos is read. Each use stamps the page so eviction takes the least
// recently used page.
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

// For example, with pageRows 100, pos 234 reads positions 200..299, or fewer at the end of the
// keys. The key at pos is never placed or kept here, so keys is never empty.
void PagedRows::readPage(qint64 pos) {
    lastRow_ = nullptr; // its page may be the one that goes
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
    // For example, 100 keys between 1000 and 1500 span 500, which is below 800, so one range is
    // asked for.
    const bool range = *high - *low < 8 * static_cast<qint64>(keys.size());
    // A range, and the keys of a whole page, are asked by statements made
    // once and used again; a shorter list of keys by one of its own.
    const QString select = QStringLiteral("select * from %1 where %2 order by %3");
    std::unique_ptr<db::Statement> own;
    const auto reused = [&](std::unique_ptr<db::Statement>& kept, const QString& condition) -> db::Statement& {
        if (kept)
            kept->reset();
        else
            kept = conn_.prepare(select.arg(table_, condition, key_));
        return *kept;
    };
    db::Params params;
    db::Statement* chosen;
    if (range) {
        params = {*low, *high};
        chosen = &reused(byRange_, QStringLiteral("%1 between ? and ?").arg(key_));
    } else {
        QStringList marks;
        for (qint64 k : keys) {
            params.emplace_back(k);
            marks << QStringLiteral("?");
        }
        const QString condition = QStringLiteral("%1 in (%2)").arg(key_, marks.join(QLatin1Char(',')));
        // Only a full page has the same count of marks each time, so only its statement can be
        // reused.
        if (static_cast<int>(keys.size()) == paging_.pageRows) {
            chosen = &reused(byKeys_, condition);
        } else {
            own = conn_.prepare(select.arg(table_, condition, key_));
            chosen = own.get();
        }
    }
    db::Statement& st = *chosen;
    st.bindAll(params);
    const int n = st.columnCount();
    const std::unordered_set<qint64> wanted(keys.begin(), keys.end());

    Page page;
    std::unordered_map<qint64, size_t> found;
    while (st.step()) {
        const qint64 key = st.int64(keyField_);
        // A range also returns rows between the wanted keys, and these are passed over.
        if (range && !wanted.contains(key))
            continue;
        // The offset of the row's first cell in page.cells.
        found.emplace(key, page.cells.size());
        for (int c = 0; c < n; ++c) {
            switch (st.kind(c)) {
            case db::CellKind::Null: RowStore::putNull(page.cells); break;
            case db::CellKind::Integer: RowStore::putInt(page.cells, st.int64(c)); break;
            case db::CellKind::Real: RowStore::putReal(page.cells, st.real(c)); break;
            case db::CellKind::Text: RowStore::putText(page.cells, st.utf8(c)); break;
            }
        }
    }
    st.reset();
    own.reset();

    // Made room for before it is kept: the page read stays.
    while (!pages_.empty() && static_cast<int>(pages_.size()) >= paging_.pagesKept) {
        auto oldest = std::min_element(pages_.begin(), pages_.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        for (qint64 k : oldest->second.keys)
            places_.erase(k);
        pages_.erase(oldest);
    }
    // Ids only grow, so places_ refers to pages by id and not by iterator.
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
