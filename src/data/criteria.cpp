#include "data/criteria.h"

#include "core/text.h"
#include "db/dates.h"

#include <algorithm>

namespace data {

QString searchText(const QString& caption, const QString& typed) {
    if (const QString nul = core::nulRefusal(caption, typed); !nul.isEmpty())
        throw db::ConversionError(nul);
    return core::trimmed(typed);
}

void Criteria::equals(const QString& column, const db::Value& value) { add(column + QStringLiteral(" = ?"), {value}); }

void Criteria::contains(const QString& column, const QString& text) {
    add(column + QStringLiteral(" like ? escape '\\'"), {containing(text)});
}

void Criteria::days(const QString& column, const QDate& from, const QDate& to) {
    // Stored times carry a time of day: the last day counts up to its midnight.
    // The day after the last valid one has no stored form (a year 10000 would
    // sort before every date), so that day ends at its last second instead.
    if (from.isValid())
        add(column + QStringLiteral(" >= ?"), {db::Value(std::max(from, db::dates::firstDay()))});
    if (!to.isValid())
        return;
    if (to < db::dates::lastDay())
        add(column + QStringLiteral(" < ?"), {db::Value(to.addDays(1))});
    else
        add(column + QStringLiteral(" <= ?"), {db::Value(QDateTime(db::dates::lastDay(), QTime(23, 59, 59)))});
}

void Criteria::add(const QString& condition, const db::Params& params) {
    conditions_ << QStringLiteral("(%1)").arg(condition);
    params_.insert(params_.end(), params.begin(), params.end());
}

QString Criteria::where() const {
    return conditions_.isEmpty() ? QString() : QStringLiteral(" where ") + conjunction();
}

QString Criteria::conjunction() const { return conditions_.join(QStringLiteral(" and ")); }

QString Criteria::containing(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace data
