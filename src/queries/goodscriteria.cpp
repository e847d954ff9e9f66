/*
 * Turns a goods query into SQL conditions on the hwgl units table, and builds the goods list
 * statement from them. goodsCriteria adds one condition for each field that data::searchText
 * returns non-empty. Category and supplier are matched by subquery on their name tables, the other
 * text fields on the unit's own columns, and each date range that is set becomes a day condition.
 * goodsListSql wraps the result into the list statement.
 */
#include "queries/goodscriteria.h"

namespace queries {

data::Criteria goodsCriteria(const GoodsQuery& query) {
    data::Criteria c;
    // Names are resolved in the statement itself, so a name that resolves to
    // nothing leaves nothing to match instead of being dropped.
    if (const QString v = data::searchText(QStringLiteral("类别名称"), query.category); !v.isEmpty())
        c.add(QStringLiteral("hwmc in (select xh from hwxh where type_name = ?)"), {v});
    if (const QString v = data::searchText(QStringLiteral("进货单位"), query.supplier); !v.isEmpty())
        c.add(QStringLiteral("jhid in (select jhid from jhdw where dwmc = ?)"), {v});
    // Bill number, state and bar code go through Criteria::equals, while customer and model below
    // go through contains.
    if (const QString v = data::searchText(QStringLiteral("票据号"), query.bill); !v.isEmpty())
        c.equals(QStringLiteral("pjh"), v);
    if (const QString v = data::searchText(QStringLiteral("出入库"), query.state); !v.isEmpty())
        c.equals(QStringLiteral("if_in"), v);
    if (const QString v = data::searchText(QStringLiteral("条形码"), query.barcode); !v.isEmpty())
        c.equals(QStringLiteral("txm"), v);
    if (const QString v = data::searchText(QStringLiteral("客户名称"), query.customer); !v.isEmpty())
        c.contains(QStringLiteral("khmc"), v);
    if (const QString v = data::searchText(QStringLiteral("货物型号"), query.model); !v.isEmpty())
        c.contains(QStringLiteral("hwmc"), v);
    // A range is present only when the caller set it; the query dialog sets it only while its
    // check box is ticked.
    if (query.stockIn)
        c.days(QStringLiteral("rkrq"), *query.stockIn);
    if (query.issue)
        c.days(QStringLiteral("ckrq"), *query.issue);
    return c;
}

QString goodsListSql(const data::Criteria& criteria) {
    // With no condition at all, "where 1=2" returns the table's columns and no rows, instead of
    // every unit.
    if (criteria.isEmpty())
        return QStringLiteral("select * from hwgl where 1=2");
    return QStringLiteral("select * from hwgl") + criteria.where() + QStringLiteral(" order by hwid");
}

} // namespace queries
