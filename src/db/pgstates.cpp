/*
 * Turns a PostgreSQL server's refusal, given as its SQLSTATE plus the constraint, table, column
 * and detail fields, into a Refusal that holds the same sentences and DbErrorKind as the file
 * engine. The specific codes are tested before their class prefix. When the column is not clear,
 * uniqueCaption works it out from the schema's index list or from the detail text.
 */
#include "db/pgstates.h"

#include "core/schema.h"
#include "db/failures.h"

#include <QRegularExpression>

namespace db::pg {

namespace {

QString captionOf(const QString& table, const QString& column) { return failures::caption(table, column); }

// The caption of the first column of a unique index or key, by its name.
QString uniqueCaption(const QString& constraint, const QString& table, const QString& detail) {
    // A constraint named in the schema wins, and its first listed column is used: columns "xh,
    // name" give "xh".
    for (const core::schema::Index& ix : core::schema::indexes()) {
        if (constraint == QLatin1String(ix.name))
            return captionOf(QString::fromLatin1(ix.table),
                             QString::fromLatin1(ix.columns).split(QLatin1Char(',')).first().trimmed());
    }
    // "Key (xh)=(X-1) already exists."
    static const QRegularExpression key(QStringLiteral("\\(([^,)]+)"));
    // Fallback: the first name after "(" in the detail, with quotes stripped. For "Key (xh)=(X-1)
    // already exists." this is xh. With no match the raw constraint name is shown.
    const auto m = key.match(detail);
    return m.hasMatch() ? captionOf(table, m.captured(1).trimmed().remove(QLatin1Char('"'))) : constraint;
}

} // namespace

Refusal refusal(const QString& state, const QString& constraint, const QString& table, const QString& column,
                const QString& detail) {
    // The CHECK constraint's own name, with its spaces removed, is the sentence itself.
    if (state == QLatin1String("23514"))
        return {QString(constraint).remove(QLatin1Char(' ')), DbErrorKind::Width};
    if (state == QLatin1String("23505"))
        return {failures::duplicate(uniqueCaption(constraint, table, detail)), DbErrorKind::Duplicate};
    if (state == QLatin1String("23502"))
        return {failures::empty(captionOf(table, column)), DbErrorKind::Other};
    // Any other class-23 code; it must stay after the three specific codes above.
    if (state.startsWith(QLatin1String("23")))
        return {failures::refused(), DbErrorKind::Other};
    // A row lock held past the wait, a deadlock, a serialization conflict.
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001") ||
        state == QLatin1String("57014"))
        return {failures::busy(), DbErrorKind::Busy};
    if (state == QLatin1String("25006") || state == QLatin1String("42501"))
        return {failures::readOnly(), DbErrorKind::ReadOnly};
    if (state == QLatin1String("53100"))
        return {failures::diskFull(), DbErrorKind::DiskFull};
    // An empty state is shown as "?" rather than as nothing.
    return {failures::failed(state.isEmpty() ? QStringLiteral("?") : state), DbErrorKind::Other};
}

} // namespace db::pg
