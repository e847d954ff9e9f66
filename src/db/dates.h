#pragma once

#include "db/errors.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace db::dates {

// The dates the system holds: from 0100-01-01 to 9999-12-31 (the old file's
// range). Every box, picker, rule and engine keeps to it, so a date stored on
// one engine reads the same on the other and sorts in its stored form.
QDate firstDay();
QDate lastDay();
bool inRange(const QDate& d);
inline bool inRange(const QDateTime& dt) { return inRange(dt.date()); }
// The range as a refusal names it: "0100-01-01 至 9999-12-31".
QString rangeText();

// The engines' refusal of a date outside the range that reached a statement
// without passing a box or a rule (a program fault, never stored).
DbError outOfRange(const QDateTime& dt, const QString& statement);

// The form in which dates are stored in the file: sortable and comparable as text.
QString toStorage(const QDateTime& dt);
std::optional<QDateTime> fromStorage(const QString& text);

// The user's short date format (system locale), with a four-digit year so that
// typed dates are never ambiguous.
QString shortDateFormat();
// Date text as the screens show it: the short date, plus the time of day only
// when it is not midnight.
QString toDisplay(const QDateTime& dt);
QString toDisplay(const QDate& d);
// Parses a typed date (short format, or year first as "2024/3/5" and
// "2024-03-05", also with a time of day); throws ConversionError with a clear
// text when it is no date or lies outside the range above.
QDateTime parseTyped(const QString& text);
// The same, trying a box's own format first.
QDateTime parseTyped(const QString& text, const QString& firstFormat);

} // namespace db::dates
