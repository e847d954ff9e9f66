#pragma once

#include "units/rows.h"

#include <QString>

#include <optional>

// The rules for single goods units that more than one window follows.
namespace units {

// Takes the unit of the model (the whole value, letter case ignored) with the
// lowest number among those in stock at the moment of the write, giving it
// `to`'s cells. The update only takes a unit that is still in stock: should
// another desk have taken the one chosen, the next lowest is tried. Runs in
// the caller's transaction; the unit's history records `event` with
// `content`. Returns the unit's hwid, or nothing when the model has no unit in
// stock.
std::optional<qint64> takeLowestInStock(UnitRows& rows, const QString& model, const Cells& to,
                                        core::codes::UnitEvent event, const QString& content);

// Puts an issued unit back into stock: state 入, bar code, bill, customer and
// issue date emptied, only while it holds every value of `read` (which names
// it by hwid and holds its state). Records `event` with each emptied value.
// Throws data::StaleRow when the unit is no longer as read.
void takeBackIssued(UnitRows& rows, const Cells& read, core::codes::UnitEvent event);

} // namespace units
