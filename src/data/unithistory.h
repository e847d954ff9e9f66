#pragma once

#include "core/codes.h"
#include "db/connection.h"

#include <QString>

#include <memory>
#include <vector>

namespace data {

// The recorder of the units' history (table hwll). Every write of a goods unit
// calls it in the same transaction as the change, so a change that is rolled
// back leaves no record and no record stands without its change. A record
// holds who (the session's operator and desk), when (to the second), what
// happened, and the unit's model, bar code, bill number, customer and state as
// the file holds them after the change. Records are only ever added.
class UnitHistory {
public:
    explicit UnitHistory(db::Connection& conn);
    ~UnitHistory();
    UnitHistory(const UnitHistory&) = delete;
    UnitHistory& operator=(const UnitHistory&) = delete;

    // A change of one unit, its values read back from hwgl. Throws DbError when
    // the unit is not there.
    void record(core::codes::UnitEvent event, qint64 hwid, const QString& content = {});
    // The same change of many units, many to a statement.
    void record(core::codes::UnitEvent event, const std::vector<qint64>& hwids, const QString& content = {});
    // A unit deleted: its cells (columns of hwgl) as it last held them; the
    // content lists every value it had.
    void recordDeleted(const std::vector<QString>& columns, const std::vector<db::Value>& cells);

    // The content of a change: "条形码：A → B；出入库：出 → 入" for the changed
    // cells, an empty value shown as （空）.
    static QString changes(const std::vector<QString>& columns, const std::vector<db::Value>& before,
                           const std::vector<db::Value>& after, const std::vector<bool>& changed);
    // The content of values given to a unit: "入库日期：2024-05-01；备注：..."; null
    // and empty ones are left out, and so are those the record holds in columns
    // of its own unless `all`.
    static QString values(const std::vector<QString>& columns, const std::vector<db::Value>& cells, bool all = false);

private:
    db::Params common(core::codes::UnitEvent event, const QString& content) const;

    db::Connection& conn_;
    std::unique_ptr<db::Statement> one_;
    std::unique_ptr<db::Statement> many_; // for a full statement of many units
    int manyRows_ = 0;
};

} // namespace data
