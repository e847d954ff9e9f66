/*
 * Defines each fixed export layout: a sheet title and, in order, the column headers paired with
 * the field names the exporter reads. Each function builds its Layout once, on first call, in a
 * function-local static and returns a reference that stays valid until the program ends. The
 * column order is the sheet's order: the first pair fills column A, with its header in row 3 and
 * its values from row 4 down, while the title goes to D1.
 */
#include "export/layouts.h"

namespace exporting {

const Layout& goodsListLayout() {
    // Twelve columns, so the sheet fills A to L; a field name the exported list lacks leaves its
    // column empty below the header.
    static const Layout l{QStringLiteral("仓库查询统计"),
                          {{QStringLiteral("序号"), QStringLiteral("hwid")},
                           {QStringLiteral("条形码"), QStringLiteral("txm")},
                           {QStringLiteral("出入库"), QStringLiteral("if_in")},
                           {QStringLiteral("货物名称"), QStringLiteral("hwmc")},
                           {QStringLiteral("进货单位"), QStringLiteral("jhname")},
                           {QStringLiteral("货物类别"), QStringLiteral("type_name")},
                           {QStringLiteral("入库日期"), QStringLiteral("rkrq")},
                           {QStringLiteral("出库日期"), QStringLiteral("ckrq")},
                           {QStringLiteral("客户名称"), QStringLiteral("khmc")},
                           {QStringLiteral("客户电话"), QStringLiteral("khtel")},
                           {QStringLiteral("客户地址"), QStringLiteral("khaddress")},
                           {QStringLiteral("备注"), QStringLiteral("remark")}}};
    // The static is initialized only once, even when several threads call at the same time, as C++
    // guarantees for function-local statics.
    return l;
}

const Layout& storeSalesLayout() {
    // Fifteen columns, A to O; the headers appear in this order whatever order the list's own
    // fields have.
    static const Layout l{QStringLiteral("买场销售查询统计"),
                          {{QStringLiteral("购机日期"), QStringLiteral("gjrq")},
                           {QStringLiteral("销售买场"), QStringLiteral("xsdd")},
                           {QStringLiteral("客户姓名"), QStringLiteral("khxm")},
                           {QStringLiteral("型号描述"), QStringLiteral("xhms")},
                           {QStringLiteral("操作系统"), QStringLiteral("czxt")},
                           {QStringLiteral("促销软件"), QStringLiteral("cxrj")},
                           {QStringLiteral("促销品"), QStringLiteral("cxp")},
                           {QStringLiteral("促销员"), QStringLiteral("cxy")},
                           {QStringLiteral("联系方式"), QStringLiteral("tel")},
                           {QStringLiteral("送货日期"), QStringLiteral("shrq")},
                           {QStringLiteral("工程师"), QStringLiteral("gcs")},
                           {QStringLiteral("客户地址"), QStringLiteral("khaddress")},
                           {QStringLiteral("是否完工"), QStringLiteral("finish")},
                           {QStringLiteral("套数"), QStringLiteral("ts")},
                           {QStringLiteral("备注"), QStringLiteral("bz")}}};
    return l;
}

namespace {
// Dealers and stores share their columns; only the title differs.
std::vector<LayoutColumn> jxsColumns() {
    // Returned by value, so each of the two layouts below gets its own copy of these seven
    // columns.
    return {{QStringLiteral("名称"), QStringLiteral("mc")},     {QStringLiteral("联系人"), QStringLiteral("linker")},
            {QStringLiteral("手机"), QStringLiteral("mobile")}, {QStringLiteral("电话"), QStringLiteral("tel")},
            {QStringLiteral("地址"), QStringLiteral("addr")},   {QStringLiteral("地区"), QStringLiteral("dq")},
            {QStringLiteral("备注"), QStringLiteral("bz")}};
}
} // namespace

const Layout& dealerListLayout() {
    // Only the title differs from storeListLayout; both read the same seven fields into columns A
    // to G.
    static const Layout l{QStringLiteral("经销商信息"), jxsColumns()};
    return l;
}

const Layout& storeListLayout() {
    static const Layout l{QStringLiteral("卖场信息"), jxsColumns()};
    return l;
}

const Layout& unitHistoryLayout() {
    // Ten columns, A to J; whether a column's cells go out as dates depends on the list's field
    // type, not on anything here.
    static const Layout l{QStringLiteral("货物履历"),
                          {{QStringLiteral("时间"), QStringLiteral("czsj")},
                           {QStringLiteral("操作员"), QStringLiteral("czy")},
                           {QStringLiteral("工作站"), QStringLiteral("gzz")},
                           {QStringLiteral("操作"), QStringLiteral("cz")},
                           {QStringLiteral("序号"), QStringLiteral("hwid")},
                           {QStringLiteral("货物型号"), QStringLiteral("hwmc")},
                           {QStringLiteral("条形码"), QStringLiteral("txm")},
                           {QStringLiteral("票据号"), QStringLiteral("pjh")},
                           {QStringLiteral("客户名称"), QStringLiteral("khmc")},
                           {QStringLiteral("内容"), QStringLiteral("nr")}}};
    return l;
}

const Layout& stockSummaryLayout() {
    // Eight columns, A to H; for a Rows export, rows.value is asked with each of these field
    // names, left to right, for every row.
    static const Layout l{QStringLiteral("库存汇总"),
                          {{QStringLiteral("货物型号"), QStringLiteral("xh")},
                           {QStringLiteral("名称"), QStringLiteral("mc")},
                           {QStringLiteral("类别"), QStringLiteral("type_name")},
                           {QStringLiteral("在库"), QStringLiteral("zk")},
                           {QStringLiteral("入库"), QStringLiteral("rk")},
                           {QStringLiteral("经销出库"), QStringLiteral("jxck")},
                           {QStringLiteral("卖场销售"), QStringLiteral("mcxs")},
                           {QStringLiteral("上次盘点"), QStringLiteral("scpd")}}};
    return l;
}

const Layout& returnsLayout() {
    // Five columns, A to E; the title at D1 sits above the fourth of them.
    static const Layout l{QStringLiteral("退货"),
                          {{QStringLiteral("时间"), QStringLiteral("czsj")},
                           {QStringLiteral("货物型号"), QStringLiteral("hwmc")},
                           {QStringLiteral("条形码"), QStringLiteral("txm")},
                           {QStringLiteral("原客户"), QStringLiteral("khmc")},
                           {QStringLiteral("退货原因"), QStringLiteral("thyy")}}};
    return l;
}

const Layout& stockTakeLayout() {
    // Seven columns, A to G; any lookup fields of the list among them are written from the list's
    // value rather than from its stored cell.
    static const Layout l{QStringLiteral("盘点"),
                          {{QStringLiteral("型号"), QStringLiteral("hwmc")},
                           {QStringLiteral("名称"), QStringLiteral("mc")},
                           {QStringLiteral("开始时账面"), QStringLiteral("zmsl")},
                           {QStringLiteral("实盘"), QStringLiteral("spsl")},
                           {QStringLiteral("账面"), QStringLiteral("jssl")},
                           {QStringLiteral("差异"), QStringLiteral("cy")},
                           {QStringLiteral("提示"), QStringLiteral("ts")}}};
    return l;
}

} // namespace exporting
