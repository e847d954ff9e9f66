/*
 * Keeps dates inside one fixed range and converts them between three forms: the 19-character
 * storage text, the locale's display text and what a user types. toStorage and fromStorage take a
 * hand-written fast path for the usual case and fall back on Qt's formatter and parser otherwise.
 * parseTyped tries formats in a set order and refuses any date outside the range.
 */
#include "db/dates.h"

#include "db/errors.h"

#include <QLocale>

namespace db::dates {

namespace {
// The storage form used by both slow paths; its 19 characters are the fixed width the fast paths
// write and check.
const QString kStorage = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QDate firstDay() { return QDate(100, 1, 1); }
QDate lastDay() { return QDate(9999, 12, 31); }
bool inRange(const QDate& d) { return d.isValid() && d >= firstDay() && d <= lastDay(); }
QString rangeText() {
    const QString iso = QStringLiteral("yyyy-MM-dd");
    return firstDay().toString(iso) + QStringLiteral(" 至 ") + lastDay().toString(iso);
}

DbError outOfRange(const QDateTime& dt, const QString& statement) {
    return DbError(
        QStringLiteral("日期 %1 不在有效的日期范围内（%2）").arg(dt.date().toString(Qt::ISODate), rangeText()),
        statement, DbErrorKind::Width);
}

QString toStorage(const QDateTime& dt) {
    // Written by hand for the usual years: QDateTime::toString goes through the
    // calendar's general formatter, which shows in batches of thousands of rows.
    const QDate d = dt.date();
    const QTime t = dt.time();
    // A year below 1000 or above 9999 does not fit the fast path's four digits, and an invalid
    // date has no fields to write, so these go to Qt's formatter.
    if (!d.isValid() || d.year() < 1000 || d.year() > 9999)
        return dt.toString(kStorage);
    char16_t out[19];
    // Writes v as n digits ending at index at + n - 1, padded with zeros: put(5, 3, 2) puts '0' at
    // 5 and '3' at 6.
    const auto put = [&](int at, int v, int n) {
        for (int i = at + n - 1; i >= at; --i, v /= 10)
            out[i] = char16_t(u'0' + v % 10);
    };
    put(0, d.year(), 4);
    out[4] = u'-';
    put(5, d.month(), 2);
    out[7] = u'-';
    put(8, d.day(), 2);
    out[10] = u' ';
    put(11, t.hour(), 2);
    out[13] = u':';
    put(14, t.minute(), 2);
    out[16] = u':';
    put(17, t.second(), 2);
    // Example: 2024-05-01 08:07:09.250 becomes "2024-05-01 08:07:09"; milliseconds are never
    // written.
    return QString(reinterpret_cast<const QChar*>(out), 19);
}

std::optional<QDateTime> fromStorage(const QString& text) {
    // The stored form read by hand: QDateTime::fromString costs about ten times
    // as much, which shows when long lists of dated rows are read or exported.
    if (text.size() == 19) {
        // Reads n digits starting at index at; a non-digit gives -1, which no month, day, hour,
        // minute or second accepts.
        auto num = [&](int at, int n) {
            int v = 0;
            for (int i = at; i < at + n; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                v = v * 10 + (c - u'0');
            }
            return v;
        };
        const QDate d(num(0, 4), num(5, 2), num(8, 2));
        const QTime t(num(11, 2), num(14, 2), num(17, 2));
        // All five separators must sit in place and both parts must be valid; otherwise, and for
        // text of any other length, the slow parse below decides.
        if (text[4] == u'-' && text[7] == u'-' && text[10] == u' ' && text[13] == u':' && text[16] == u':' &&
            d.isValid() && t.isValid())
            return QDateTime(d, t);
    }
    // Tries the full storage form through Qt, then only the first ten characters as a date at
    // midnight, so a stored date without a time still reads; text that is neither gives nullopt.
    QDateTime dt = QDateTime::fromString(text, kStorage);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return std::nullopt;
        dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

QString shortDateFormat() {
    QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
    // A locale's "dd/MM/yy" becomes "dd/MM/yyyy". A format that already has yyyy is left alone,
    // because replacing every "yy" in it would make "yyyyyyyy".
    if (!f.contains(QStringLiteral("yyyy")))
        f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return f;
}

QString toDisplay(const QDate& d) { return d.toString(shortDateFormat()); }

QString toDisplay(const QDateTime& dt) {
    QString s = toDisplay(dt.date());
    // At exactly midnight only the date shows, so 2024-05-01 00:00:00 reads as the plain short
    // date.
    if (dt.time() != QTime(0, 0))
        s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    return s;
}

QDateTime parseTyped(const QString& typed) { return parseTyped(typed, shortDateFormat()); }

QDateTime parseTyped(const QString& typed, const QString& fmt) {
    const QString text = typed.trimmed();
    // A four-digit year first is never read another way, whatever the user's
    // own order of day and month.
    for (const QString& day : {fmt, QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy-M-d")}) {
        for (const QString& f : {day + QStringLiteral(" HH:mm:ss"), day + QStringLiteral(" HH:mm"), day}) {
            const QDateTime dt = QDateTime::fromString(text, f);
            if (!dt.isValid())
                continue;
            // A date that parses but lies outside the range is refused at once and is not tried
            // against the remaining formats.
            if (!inRange(dt))
                throw ConversionError(QStringLiteral("'%1' 不在有效的日期范围内（%2）").arg(typed, rangeText()));
            return dt;
        }
    }
    // Reached only when no format parses the trimmed text; the message quotes the text as typed,
    // untrimmed.
    throw ConversionError(QStringLiteral("'%1' 不是有效的日期").arg(typed));
}

} // namespace db::dates
