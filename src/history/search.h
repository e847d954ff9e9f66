#pragma once

#include "db/connection.h"

#include <QString>

#include <optional>

// Which records of the units' history the 货物履历 window lists.
namespace history {

// A statement of the history's records, oldest first, and its values.
struct Search {
    QString sql;
    db::Params params;
};

// Nothing yet: an empty list with the records' columns.
Search nothing();

// Every record of one unit, also of a unit deleted since.
Search ofUnit(qint64 hwid);

// What was typed into "条形码或序号", trimmed: every record that carried the bar
// code, with the record by which a unit gave it up (an issue taken back, a bar
// code corrected), so that a bar code that went from one unit to another shows
// its whole way. A whole number may be a unit's number as well as a bar code:
// then the unit's records are listed too. Nothing typed lists nothing.
Search ofTyped(const QString& typed);

// The unit number a typed text stands for, if it is one.
std::optional<qint64> unitNumber(const QString& typed);

} // namespace history
