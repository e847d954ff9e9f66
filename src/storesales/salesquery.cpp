/*
 * Builds a data::Criteria from a SalesQuery's search boxes, adding one condition per box whose
 * text data::searchText turns into non-empty search text. An all-empty query therefore gives an
 * empty Criteria. The ticket number and the bar code match through the units table hwgl, and the
 * other boxes match columns of the sale itself. The purchase and delivery date ranges are added
 * only when set.
 */
#include "storesales/salesquery.h"

namespace storesales {

namespace {

// A sale is found through any of its units, whatever their state now.
void throughUnits(data::Criteria& c, const QString& column, const QString& caption, const QString& typed) {
    const QString t = data::searchText(caption, typed);
    if (!t.isEmpty())
        c.add(QStringLiteral("mcid in (select mcid from hwgl where %1 = ?)").arg(column), {t});
}

// Whole-value match, unlike contains() below, which matches part of the column.
void equals(data::Criteria& c, const QString& column, const QString& caption, const QString& typed) {
    const QString t = data::searchText(caption, typed);
    if (!t.isEmpty())
        c.equals(column, t);
}

void contains(data::Criteria& c, const QString& column, const QString& caption, const QString& typed) {
    const QString t = data::searchText(caption, typed);
    if (!t.isEmpty())
        c.contains(column, t);
}

} // namespace

data::Criteria salesCriteria(const SalesQuery& q) {
    data::Criteria c;
    throughUnits(c, QStringLiteral("pjh"), QStringLiteral("票据号"), q.pjh);
    throughUnits(c, QStringLiteral("txm"), QStringLiteral("条形码"), q.txm);
    contains(c, QStringLiteral("khxm"), QStringLiteral("客户姓名"), q.khxm);
    equals(c, QStringLiteral("xsdd"), QStringLiteral("销售卖场"), q.xsdd);
    equals(c, QStringLiteral("gcs"), QStringLiteral("工程师"), q.gcs);
    contains(c, QStringLiteral("tel"), QStringLiteral("联系方式"), q.tel);
    contains(c, QStringLiteral("khaddress"), QStringLiteral("客户地址"), q.khaddress);
    equals(c, QStringLiteral("finish"), QStringLiteral("是否完工"), q.finish);
    // Both ends are always set, so a start after the end finds nothing.
    if (q.purchase)
        c.days(QStringLiteral("gjrq"), *q.purchase);
    if (q.delivery)
        c.days(QStringLiteral("shrq"), *q.delivery);
    return c;
}

} // namespace storesales
