/*
 * Turns a typed stock-in entry into units. registerUnits checks the fields in a fixed order and
 * returns the first refusal as text; only when every check passes does it store the units through
 * units::stockIn.
 */
#include "stockin/registration.h"

#include "core/codes.h"
#include "core/text.h"
#include "db/connection.h"
#include "db/dates.h"
#include "units/stockin.h"

#include <limits>

namespace stockin {

// Accepts leading spaces or tabs, one optional sign, then digits only: " -12" gives -12, while "12
// ", "+" or "1.5" throw ConversionError.
qint64 parseQuantity(const QString& typed) {
    if (const QString nul = core::nulRefusal(QStringLiteral("数量"), typed); !nul.isEmpty())
        throw db::ConversionError(nul);
    const auto bad = [&] { return db::ConversionError(QStringLiteral("数量: '%1' 不是有效的整数值").arg(typed)); };
    qsizetype i = 0;
    const qsizetype n = typed.size();
    while (i < n && (typed[i] == QLatin1Char(' ') || typed[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (typed[i] == QLatin1Char('+') || typed[i] == QLatin1Char('-'))) {
        negative = typed[i] == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        throw bad();
    qint64 v = 0;
    for (; i < n; ++i) {
        const QChar c = typed[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw bad();
        // Refuses before v * 10 + 9 could pass the qint64 maximum, so a long number is rejected
        // and never wraps.
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            throw bad();
        v = v * 10 + (c.unicode() - '0');
    }
    return negative ? -v : v;
}

Outcome registerUnits(data::DataSet& units, const Entry& e, const Progress& progress) {
    if (core::trimmed(e.model).isEmpty())
        return {QStringLiteral("请填写货物型号!")};
    if (core::trimmed(e.quantity).isEmpty())
        return {QStringLiteral("请填写数量!")};
    // A ConversionError from an unreadable number leaves this function without storing anything.
    const qint64 n = parseQuantity(e.quantity);
    // Zero or a negative count returns a default Outcome: no message and nothing stored.
    if (n <= 0)
        return {};
    if (n > kMaxQuantity)
        return {QStringLiteral("数量不能超过%1!").arg(kMaxQuantity)};
    if (!e.supplier)
        return {QStringLiteral("请选择进货单位!")};
    if (!db::dates::inRange(e.date))
        return {QStringLiteral("入库日期不是有效的日期！")};

    // The callback reports each stored count against the total, and only when a progress function
    // was given.
    units::stockIn(units, e.model, *e.supplier, e.date, e.remark, static_cast<int>(n), [&](int stored) {
        if (progress)
            progress(stored, static_cast<int>(n));
    });
    return {{}, static_cast<int>(n)};
}

} // namespace stockin
