#pragma once

#include "core/codes.h"
#include "data/tablewriter.h"
#include "data/unithistory.h"
#include "db/connection.h"
#include "units/stockcounts.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace data {
class DataSet;
}

namespace units {

// Cells of a unit: columns of hwgl and their values, in the same order.
struct Cells {
    std::vector<QString> columns;
    std::vector<db::Value> values;
};

// The one way a row of hwgl is written (the whole-file tools aside): a new
// unit, a unit changed while it is as read, a unit deleted while it is as
// read, each with its record in the units' history in the same transaction,
// so that no change stands without its record nor a record without its
// change. The moves of a unit (stock-in, issue, sale, take-back, return,
// correction, deletion, stock-take) are built on it and nothing else writes
// the table.
//
// The stock counts kept per model and supplier (units::stockcounts) follow
// every write here in the same transaction: where a unit stood, from the
// values read or else as stored, and where it stands after the write. What
// else must follow every change of a unit goes in here too, and nowhere else.
//
// Each write is all or nothing on its own; inside the caller's transaction it
// is part of it, and a failure is the caller's to roll back.
class UnitRows {
public:
    explicit UnitRows(db::Connection& conn);
    ~UnitRows();
    UnitRows(const UnitRows&) = delete;
    UnitRows& operator=(const UnitRows&) = delete;

    db::Connection& connection() { return conn_; }

    // A new unit; null cells are left to the column's default. The record's
    // content lists the values given unless `content` says otherwise.
    // Returns its hwid.
    qint64 insert(const Cells& unit, core::codes::UnitEvent event = core::codes::UnitEvent::StockIn,
                  const std::optional<QString>& content = std::nullopt);
    // `count` units of the same values, many to a statement; `stored` as
    // data::RowWriter::insertCopies tells it.
    void insertCopies(const Cells& unit, int count,
                      const std::function<void(int rows, const std::vector<db::Value>& keys)>& stored,
                      core::codes::UnitEvent event = core::codes::UnitEvent::StockIn,
                      const std::optional<QString>& content = std::nullopt);

    // The unit `read` names by its hwid (among its columns) gets `to`'s cells,
    // only while it holds every value of `read` (compared exactly as the file
    // holds them); otherwise nothing is written and data::StaleRow is thrown.
    // A text too long for its column is refused first, naming the field. The
    // record's content tells each cell's old value (when read) and new one
    // unless `content` says otherwise. Nothing to set: nothing written.
    void update(const Cells& read, const Cells& to, core::codes::UnitEvent event,
                const std::optional<QString>& content = std::nullopt);
    // The same change of many units that each hold `read` (without hwid),
    // inside the caller's transaction. Returns the units changed, in
    // ascending order; those no longer as read are left alone.
    std::vector<qint64> updateMany(const std::vector<qint64>& hwids, const Cells& read, const Cells& to,
                                   core::codes::UnitEvent event, const QString& content);
    // Deletes the unit while it holds every value of `read` (data::StaleRow
    // otherwise); the record lists every value it had.
    void remove(const Cells& read);

private:
    // A write and its record, all or nothing: a transaction of its own, or
    // the caller's.
    class Atomic {
    public:
        explicit Atomic(db::Connection& conn);
        void commit();

    private:
        std::optional<db::Transaction> tx_;
    };

    // Every change of units passes here, inside the transaction of the write.
    void changed(core::codes::UnitEvent event, const std::vector<qint64>& hwids, const QString& content,
                 const Cells* deleted = nullptr);

    // Where a stored unit stands in the kept stock counts (data::StaleRow
    // when it is gone).
    units::stockcounts::Place storedPlace(qint64 hwid);

    db::Connection& conn_;
    data::TableWriter writer_; // the plain statements of hwgl
    data::UnitHistory history_;
    // The shapes of updates met so far, each prepared once (a day of returns
    // comes in a few).
    std::map<QString, std::unique_ptr<db::Statement>> prepared_;
    db::Statement& statement(const QString& sql);
};

// The unit's number among the cells; refuses cells without it.
qint64 hwidOf(const Cells& cells);

// What a list of goods units installs (data::DataSet::setRowWriter), so that
// its new, changed and deleted rows are moves of units: 入库, 修改, 删除.
class ListWriter : public data::RowWriter {
public:
    explicit ListWriter(db::Connection& conn) : rows_(conn) {}

    db::Value insert(const std::vector<QString>& columns, const std::vector<db::Value>& values) override;
    void insertCopies(const std::vector<QString>& columns, const std::vector<db::Value>& values, int count,
                      const std::function<void(int rows, const std::vector<db::Value>& keys)>& stored) override;
    void update(const std::vector<QString>& columns, const std::vector<db::Value>& read,
                const std::vector<db::Value>& values, const std::vector<bool>& changed) override;
    void remove(const std::vector<QString>& columns, const std::vector<db::Value>& read) override;

private:
    UnitRows rows_;
};

// Makes the list (of hwgl, its table set) write its rows as moves of units; a
// list that does already is left as it is.
void writeAsUnits(data::DataSet& list);

} // namespace units
