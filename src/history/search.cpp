#include "history/search.h"

#include "core/text.h"

namespace history {

namespace {

// The columns the window and its export show; the operator as code and name.
QString select(const QString& which) {
    return QStringLiteral("select llid, czsj, trim(coalesce(op_code, '') || ' ' || coalesce(op_name, '')) as czy, "
                          "gzz, cz, hwid, hwmc, txm, pjh, khmc, nr from hwll where ") +
           which + QStringLiteral(" order by llid");
}

// The records that carried a bar code, and each one that followed such a
// record of the same unit: the change by which it gave the bar code up.
const QString kCarried =
    QStringLiteral("select llid from hwll where txm = ? "
                   "union select h.llid from hwll h where h.hwid in (select b.hwid from hwll b where b.txm = ?) "
                   "and exists (select 1 from hwll p where p.txm = ? and p.llid = "
                   "(select max(q.llid) from hwll q where q.hwid = h.hwid and q.llid < h.llid))");

} // namespace

Search nothing() { return {select(QStringLiteral("1=2")), {}}; }

Search ofUnit(qint64 hwid) { return {select(QStringLiteral("hwid = ?")), {hwid}}; }

std::optional<qint64> unitNumber(const QString& typed) {
    const QString t = core::trimmed(typed);
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toLongLong();
}

Search ofTyped(const QString& typed) {
    const QString barcode = core::trimmed(typed);
    if (barcode.isEmpty())
        return nothing();
    Search s;
    QString which = kCarried;
    for (int i = 0; i < 3; ++i) // the bar code three times, as kCarried asks
        s.params.emplace_back(barcode);
    if (const auto hwid = unitNumber(barcode)) {
        which += QStringLiteral(" union select llid from hwll where hwid = ?");
        s.params.emplace_back(*hwid);
    }
    s.sql = select(QStringLiteral("llid in (") + which + QLatin1Char(')'));
    return s;
}

} // namespace history
