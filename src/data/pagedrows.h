#pragma once

// A list that reads what is shown.
//
// A list of goods units can hold every unit a distributor ever received: tens
// of millions of rows. Reading them all before the first one shows costs
// seconds and hundreds of megabytes, so a list whose statement is
// "select * from T [where C] order by K" over its own table's key K can be
// paged instead:
//
// - The row set is the keys C selects, in key order, kept as runs of
//   consecutive keys (KeyRuns): every unit of a file is one run, a few
//   bytes. A position in the list is a position in the runs.
// - The keys are read in one pass of the list's own statement cut down to
//   its key, "select K from T [where C] order by K", so that the engine
//   answers it as it would the whole list (through C's index where C has
//   one). The pass runs on a thread of its own with a connection of its own
//   and hands the keys over every few hundredths of a second; the window
//   takes them from its event loop and answers meanwhile. The greatest key
//   at the opening bounds them: a unit added elsewhere later is not in the
//   list. Where no second connection can be had (a database in memory, a
//   server that refuses one more), or the pass fails on the way, the list's
//   own connection reads the keys not yet in at once.
// - Opening waits for the first screen of keys and reads its page at once. Further rows are read a page at a time as
// they are asked
//   for (the grid asks for the rows it paints), by their keys; a bounded
//   number of pages is kept, the least recently used one going first. A key
//   whose row is no longer in the table reads as gone: its key and nothing
//   else, so that a write of it finds no row and is refused by the list's
//   stale-row rule, and the row then leaves the list.
// - A row written through the list (or read again after a refused write)
//   keeps the values written, by its key, for as long as the list is open:
//   the page it came from may go and come back, the row does not change.
//
// The class knows keys, pages and statements; the list semantics (current
// row, editing, the filter) stay in DataSet.

#include "db/connection.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace data {

// Keys in the order they were added, kept as runs of consecutive keys.
class KeyRuns {
public:
    qint64 size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void push(qint64 key);
    qint64 at(qint64 pos) const;
    void erase(qint64 pos);
    void truncate(qint64 n);
    size_t runCount() const { return runs_.size(); }
    qint64 last() const { return runs_.back().first + runs_.back().count - 1; }
    // Moves the keys of `more` to the end.
    void append(KeyRuns&& more);

private:
    struct Run {
        qint64 first; // key
        qint64 start; // position of `first`
        qint64 count;
    };
    size_t runOf(qint64 pos) const;

    std::vector<Run> runs_;
    qint64 size_ = 0;
};

// How a paged list reads: rows a page, pages kept, the keys handed over first
// and how often the rest come.
struct Paging {
    int pageRows = 200;
    int pagesKept = 16;
    int firstScreen = 100;
    int handOverMs = 40;
    // The keys after the first screen wait for releaseKeys() (tests look at a
    // list while its keys still come).
    bool holdKeys = false;
};

class KeyReader;

class PagedRows {
public:
    // `where` is C without the word (empty for every row), `params` its values.
    PagedRows(db::Connection& conn, const QString& table, const QString& key, const QString& where, db::Params params,
              const Paging& paging);
    ~PagedRows();

    // The fields of a row (names and types), read from an empty result.
    std::unique_ptr<db::Statement> describe() const;
    // Reads the greatest key and starts reading the keys; call once.
    // `arrived` is called on the reading thread whenever keys were handed
    // over (and at the end); it may not call back into this object there.
    void begin(int keyField, std::function<void()> arrived = {});
    // Takes the keys handed over since the last call, waiting for some (or
    // the end) when asked to; the number added.
    qint64 takeKeys(bool wait);
    // The first screen of keys (or every key, when there are fewer).
    qint64 firstKeys() { return take(true); }
    bool complete() const { return complete_; }
    // Lets held keys come (Paging::holdKeys).
    void releaseKeys();

    qint64 count() const { return keys_.size(); }
    qint64 keyAt(qint64 pos) const { return keys_.at(pos); }
    // The packed row at a position, reading its page when it is not kept.
    // Valid until another page is read.
    const char* row(qint64 pos);
    bool isGone(qint64 pos);

    // A row whose values the list now holds itself (written or read again);
    // the cells live in the list's own store.
    void keep(qint64 key, const char* row) {
        lastRow_ = nullptr;
        kept_[key] = row;
    }
    // A row stored through the list, at the end.
    void push(qint64 key, const char* row);
    void erase(qint64 pos);
    void truncate(qint64 n);
    int pagesHeld() const { return static_cast<int>(pages_.size()); }

private:
    // The rows of one read, found by key: a row removed from the list or a
    // key added after it leave the other rows where they are.
    struct Page {
        std::string cells;
        std::vector<qint64> keys;
        quint64 used = 0;
    };
    struct Place {
        quint64 page;
        size_t offset;
        bool gone;
    };
    const Place& place(qint64 pos);
    void readPage(qint64 pos);
    // The keys after `after` on the list's own connection, at once.
    void readRest(qint64 after);
    qint64 take(bool wait);
    QString keySql() const;

    db::Connection& conn_;
    QString table_, key_, where_;
    db::Params params_;
    Paging paging_;
    int keyField_ = 0;
    KeyRuns keys_;
    qint64 lastKey_ = 0; // the greatest key at the opening
    bool complete_ = false;
    std::unique_ptr<KeyReader> reader_;
    std::unique_ptr<db::Statement> byRange_, byKeys_; // a page's statements, made once
    qint64 lastPos_ = -1;
    const char* lastRow_ = nullptr; // the row at lastPos_
    std::unordered_map<quint64, Page> pages_;
    std::unordered_map<qint64, Place> places_; // key -> its cells in a page kept
    std::unordered_map<qint64, const char*> kept_;
    quint64 tick_ = 0, lastPage_ = 0;
};

} // namespace data
