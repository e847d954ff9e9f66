/*
 * Converts one stored value between kinds: type() names the variant's alternative, and the to*
 * methods read it through the if* accessors, parse text into numbers or dates, and throw
 * ConversionError when a kind cannot convert.
 */
#include "db/value.h"

#include "db/dates.h"
#include "db/errors.h"

namespace db {

FieldType Value::type() const {
    // Indexes 1 to 4 map to the four kinds; any other index, 0 included, gives Unknown.
    switch (v_.index()) {
    case 1: return FieldType::Integer;
    case 2: return FieldType::Real;
    case 3: return FieldType::Text;
    case 4: return FieldType::DateTime;
    default: return FieldType::Unknown;
    }
}

QString Value::toString() const {
    if (auto i = ifInt())
        return QString::number(*i);
    // Fifteen significant digits, so 0.1 prints as "0.1" rather than with the binary tail of the
    // double.
    if (auto r = ifReal())
        return QString::number(*r, 'g', 15);
    if (auto t = ifText())
        return *t;
    if (auto d = ifDateTime())
        return dates::toDisplay(*d);
    return {};
}

qint64 Value::toInt() const {
    if (auto i = ifInt())
        return *i;
    // Truncates toward zero: -2.7 gives -2.
    if (auto r = ifReal())
        return static_cast<qint64>(*r);
    if (auto t = ifText()) {
        bool ok = false;
        // Qt reads the digits only up to a NUL: "1\0 2" would pass as 1.
        const qint64 v = t->contains(QChar(0)) ? 0 : t->trimmed().toLongLong(&ok);
        if (!ok)
            throw ConversionError(QStringLiteral("'%1' 不是有效的整数值").arg(*t));
        return v;
    }
    if (isNull())
        return 0;
    throw ConversionError(QStringLiteral("'%1' 不是有效的整数值").arg(toString()));
}

double Value::toReal() const {
    if (auto i = ifInt())
        return static_cast<double>(*i);
    if (auto r = ifReal())
        return *r;
    if (auto t = ifText()) {
        bool ok = false;
        // Text with a NUL leaves ok false and throws, as in toInt; blanks around the number are
        // trimmed first.
        const double v = t->contains(QChar(0)) ? 0 : t->trimmed().toDouble(&ok);
        if (!ok)
            throw ConversionError(QStringLiteral("'%1' 不是有效的数值").arg(*t));
        return v;
    }
    // Null, date-time and any other kind read as 0 here, whereas toInt throws for a date-time.
    return 0;
}

QDateTime Value::toDateTime() const {
    if (auto d = ifDateTime())
        return *d;
    if (auto t = ifText()) {
        // The stored form is tried first; only text not in that form goes to parseTyped.
        if (auto s = dates::fromStorage(*t))
            return *s;
        return dates::parseTyped(*t);
    }
    if (isNull())
        return {};
    throw ConversionError(QStringLiteral("'%1' 不是有效的日期").arg(toString()));
}

} // namespace db
