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
// - The keys are collected in slices: "select K from T where (C) is true
//   and K between lo and hi order by K", hi - lo growing or shrinking so that
//   a slice takes some tens of milliseconds whatever C is ("is true" keeps C
//   from choosing an index of its own: a slice is a range of the key's index,
//   and a selective C finds few in it). The greatest key at the
//   opening bounds the last slice: a unit added elsewhere later is not in
//   the list. Each slice is a statement of its own on the list's connection,
//   run from the event loop, so nothing stays open between slices on either
//   engine and the window answers while the keys come.
// - Opening collects slices until a first screen of keys is in and reads its
//   page at once. Further rows are read a page at a time as they are asked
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

// How a paged list reads: rows a page, pages kept, the first screen, the keys
// a slice covers at first and at most.
struct Paging {
    int pageRows = 200;
    int pagesKept = 16;
    int firstScreen = 100;
    qint64 firstSlice = 4096;
    qint64 maxSlice = qint64(1) << 22;
};

class PagedRows {
public:
    // `where` is C without the word (empty for every row), `params` its values.
    PagedRows(db::Connection& conn, const QString& table, const QString& key, const QString& where, db::Params params,
              const Paging& paging);

    // The fields of a row (names and types), read from an empty result.
    std::unique_ptr<db::Statement> describe() const;
    // Reads the range of keys to collect; call once before the slices.
    void begin(int keyField);
    // Collects one slice of keys; the number added.
    qint64 collectSlice();
    bool complete() const { return next_ > last_; }
    // Collects no more keys (the list keeps those it has).
    void stop() { next_ = last_ + 1; }

    qint64 count() const { return keys_.size(); }
    qint64 keyAt(qint64 pos) const { return keys_.at(pos); }
    // The packed row at a position, reading its page when it is not kept.
    // Valid until another page is read.
    const char* row(qint64 pos);
    bool isGone(qint64 pos);

    // A row whose values the list now holds itself (written or read again);
    // the cells live in the list's own store.
    void keep(qint64 key, const char* row) { kept_[key] = row; }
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

    db::Connection& conn_;
    QString table_, key_, where_;
    db::Params params_;
    Paging paging_;
    int keyField_ = 0;
    KeyRuns keys_;
    qint64 next_ = 1, last_ = 0; // keys still to collect: next_..last_
    qint64 slice_ = 0;
    std::unordered_map<quint64, Page> pages_;
    std::unordered_map<qint64, Place> places_; // key -> its cells in a page kept
    std::unordered_map<qint64, const char*> kept_;
    quint64 tick_ = 0, lastPage_ = 0;
};

} // namespace data
