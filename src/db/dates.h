#pragma once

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
// Parses a typed date (short format, also with a time of day); throws
// ConversionError with a clear text when it is no date.
QDateTime parseTyped(const QString& text);

} // namespace db::dates
