/*
 * Fills a test database with a desk's data: suppliers, categories, models, dealers and stores,
 * operators, 24 goods units, five store sales that take over some of those units, and the history
 * of unit 1. The inserts run in order because later rows refer to earlier ones by number: units
 * name supplier and category ids, sales are tied to units by id, and the history names unit 1. The
 * last history row leaves unit 1 as its own row stands.
 */
#pragma once

#include "db/connection.h"

#include <QDateTime>
#include <QString>

namespace screens_test {

// A desk's everyday data at its longest: suppliers, stores and addresses with
// long Chinese names, units and sales with dates at a time of day, remarks
// that run on. Every window finds something to show in it.
inline void fillDesk(db::Connection& c) {
    // Three suppliers; units refer to them by jhid 1 to 3 in insertion order.
    c.exec("insert into jhdw (dwmc, tel, address, bz) values "
           "('联想（北京）有限公司杭州分公司', '0571-88001234 / 13905711234', "
           "'浙江省杭州市西湖区文三路259号昌地火炬大厦1号楼15层1501室', '月结30天，每月25日前对账'), "
           "('华硕电脑（上海）有限公司浙江办事处', '0571-86661111', '浙江省杭州市滨江区江南大道3888号', ''), "
           "('戴尔（中国）有限公司华东仓储中心', '021-62345678', '上海市浦东新区张江高科技园区科苑路88号', '')");
    c.exec("insert into cktype (type_name) values ('笔记本电脑'), ('台式电脑'), ('液晶显示器'), ('激光打印机及耗材')");
    c.exec("insert into hwxh (xh, type_name, mc, remark) values "
           "('ThinkPad-X1C-Gen11', '笔记本电脑', 'ThinkPad X1 Carbon 第11代 商务笔记本', "
           "'i7-1365U/32G/1T SSD/14英寸 2.8K OLED/Windows 11 专业版/三年上门保修'), "
           "('ZHAOYANG-E14-R5', '笔记本电脑', '昭阳 E14 锐龙版 轻薄笔记本', 'R5-7530U/16G/512G SSD/14英寸 FHD'), "
           "('QITIAN-M430-I5', '台式电脑', '启天 M430 商用台式机', 'i5-13500/16G/1T SSD/集成显卡/23.8英寸显示器'), "
           "('P27h-20', '液晶显示器', 'ThinkVision P27h-20 27英寸 2K', '')");
    // The type column sorts each row into a dealer ('jx') or a store ('mc').
    c.exec("insert into jxs (mc, linker, mobile, tel, addr, dq, bz, type) values "
           "('杭州华联电脑有限公司', '王建国', '13900001111', '0571-85550001', "
           "'浙江省杭州市西湖区文三路259号昌地火炬大厦1号楼15层1501室', '杭州', '老客户，月结', 'jx'), "
           "('宁波恒达科技发展有限公司', '李娟', '13800002222', '0574-88880002', "
           "'浙江省宁波市海曙区中山西路138号天宁大厦', "
           "'宁波', '', 'jx'), "
           "('杭州银泰百货武林店数码卖场', '欧阳晓明', '13700003333', '0571-87000001', "
           "'浙江省杭州市下城区延安路530号银泰百货武林店六楼数码区', '杭州', '周末促销', 'mc'), "
           "('西湖数码港文三路旗舰店', '陈静怡', '13600004444', '0571-88776655', '浙江省杭州市西湖区文三路398号', "
           "'杭州', '', 'mc')");
    // Each right column holds '有' or '无'; the 'admin' operator has every right, the other two only
    // some.
    c.exec("insert into operator (op_name, op_code, password, rk, jxsck, mcxs, jxcx, mccx, jhdw, jxszl, cplb, cpxh, "
           "czy) values ('欧阳晓明', 'admin', '', '有', '有', '有', '有', '有', '有', '有', '有', '有', '有'), "
           "('张三丰', '001', '', '有', '无', '无', '有', '无', '无', '无', '无', '无', '无'), "
           "('司马相如', '002', '', '无', '有', '有', '有', '有', '无', '无', '无', '无', '无')");

    const char* models[] = {"ThinkPad-X1C-Gen11", "ZHAOYANG-E14-R5", "QITIAN-M430-I5", "P27h-20"};
    // Units with i divisible by 3 (0, 3, …, 21: eight units) are issued, the rest stay in stock.
    // Stock-in days run 1 to 20 and wrap, so i = 20 falls on March 1 again; minutes run 30 + i, at
    // most 9:53. Suppliers cycle over 3 ids, categories over 4, and one remark in five (i = 0, 5,
    // 10, …) is the long one.
    for (int i = 0; i < 24; ++i) {
        const bool out = i % 3 == 0;
        const QDateTime in(QDate(2025, 3, 1 + i % 20), QTime(9, 30 + i, 15));
        // An issued unit leaves 4 days 5 hours after it came in; e.g. i = 0 arrives 03-01 09:30:15
        // and leaves 03-05 14:30:15, barcode "69012345678" + "10".
        c.exec("insert into hwgl (hwmc, if_in, jhid, type_id, rkrq, ckrq, txm, pjh, khmc, khtel, khaddress, remark) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {models[i % 4], out ? "出" : "入", 1 + i % 3, 1 + i % 4, in,
                out ? db::Value(in.addDays(4).addSecs(3600 * 5)) : db::Value(),
                out ? db::Value(QStringLiteral("69012345678%1").arg(10 + i)) : db::Value(),
                out ? db::Value(QStringLiteral("FP2025030%1-00123").arg(1 + i % 9)) : db::Value(),
                out ? db::Value("杭州华联电脑有限公司") : db::Value(),
                out ? db::Value("0571-85550001 / 13900001111") : db::Value(),
                out ? db::Value("浙江省杭州市西湖区文三路259号昌地火炬大厦1号楼15层1501室") : db::Value(),
                db::Value(i % 5 ? QStringLiteral("三月第二批到货，外箱完好")
                                : QStringLiteral("外箱有轻微破损，已与承运方确认并拍照留证，客户同意照常收货"))});
    }

    const char* customers[] = {"欧阳晓明", "司马相如", "诸葛孔明", "上官婉儿", "张三"};
    // Each sale turns unit 2 + 3i (ids 2, 5, 8, 11, 14) into an issued unit carrying the sale's id
    // in mcid, so these units count as sold in a store. Only the fifth sale is marked '完工'.
    for (int i = 0; i < 5; ++i) {
        const QDateTime bought(QDate(2025, 3, 8 + i), QTime(14, 35 + i));
        c.exec("insert into mcxs (gjrq, xsdd, khxm, tel, khaddress, cxrj, cxp, shrq, cxy, czxt, gcs, finish, ts, xhms, "
               "bz) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {bought, i % 2 ? "西湖数码港文三路旗舰店" : "杭州银泰百货武林店数码卖场", customers[i],
                QStringLiteral("0571-8801234%1 / 1390571123%1").arg(i),
                QStringLiteral("浙江省杭州市拱墅区莫干山路%1号新时代家园12幢2单元1102室").arg(100 + i),
                "金山毒霸2025专业版一年授权", "无线鼠标、电脑包、键盘膜", bought.addDays(2).addSecs(3600 * 2), "陈静怡",
                "Windows 11 家庭中文版", "赵志强", i == 4 ? "完工" : "否", 1 + i % 2,
                "ThinkPad X1 Carbon 14英寸 商务本", "客户要求周末送货上门并代为安装办公软件"});
        // Read right after the sale's insert, so the update links that sale and no other.
        const qint64 sale = c.lastInsertId();
        c.exec("update hwgl set if_in = '出', mcid = ?, khmc = ?, ckrq = ?, txm = ?, pjh = ? where hwid = ?",
               {sale, QStringLiteral("杭州银泰百货武林店数码卖场:") + customers[i], bought,
                QStringLiteral("69098765432%1").arg(10 + i), QStringLiteral("MC2025031%1-0088").arg(i), 2 + 3 * i});
    }

    // The way of unit 1: taken in, issued, taken back, issued again and corrected.
    const auto record = [&](const QDateTime& at, const char* who, const char* name, const char* desk, const char* event,
                            const db::Value& txm, const db::Value& pjh, const db::Value& khmc, const char* state,
                            const QString& content) {
        // Every history row belongs to unit 1 under the first model; null values are written as
        // they are given.
        c.exec("insert into hwll (hwid, czsj, op_code, op_name, gzz, cz, hwmc, txm, pjh, khmc, if_in, nr) "
               "values (1, ?, ?, ?, ?, ?, 'ThinkPad-X1C-Gen11', ?, ?, ?, ?, ?)",
               {at, who, name, desk, event, txm, pjh, khmc, state, content});
    };
    // A null value for the barcode, bill and customer columns of rows that carry none.
    const db::Value none;
    // At the same moment and with the same remark as unit 1's own stock-in row (i = 0).
    record(QDateTime(QDate(2025, 3, 1), QTime(9, 30, 15)), "001", "张三丰", "CANGKU-DESK-01", "入库", none, none, none,
           "入", "入库日期：2025-03-01；进货商序号：1；备注：三月第二批到货，外箱完好");
    record(QDateTime(QDate(2025, 3, 3), QTime(10, 12, 40)), "002", "司马相如", "MENDIAN-WENSAN-02", "出库",
           "6901234567800", "FP20250303-00120", "宁波恒达科技发展有限公司", "出",
           "出库日期：2025-03-03；备注：客户自提");
    // The cancelled issue returns the unit to '入' and lists each value it emptied, which makes
    // this content the longest.
    record(QDateTime(QDate(2025, 3, 4), QTime(16, 2, 5)), "002", "司马相如", "MENDIAN-WENSAN-02", "取消出库", none,
           none, none, "入",
           "条形码：6901234567800 → （空）；出库日期：2025-03-03 → （空）；出入库：出 → 入；"
           "客户名称：宁波恒达科技发展有限公司 → （空）；票据号：FP20250303-00120 → （空）");
    // Barcode, bill number and customer are the ones unit 1's row ends with (i = 0).
    record(QDateTime(QDate(2025, 3, 5), QTime(13, 49, 0)), "002", "司马相如", "MENDIAN-WENSAN-02", "出库",
           "6901234567810", "FP20250301-00123", "杭州华联电脑有限公司", "出", "出库日期：2025-03-05");
    // Turns the short remark into the long one that unit 1's row (i = 0) carries.
    record(QDateTime(QDate(2025, 3, 6), QTime(8, 55, 31)), "admin", "欧阳晓明", "CANGKU-DESK-01", "修改",
           "6901234567810", "FP20250301-00123", "杭州华联电脑有限公司", "出",
           "备注：三月第二批到货，外箱完好 → 外箱有轻微破损，已与承运方确认并拍照留证，客户同意照常收货");
}

} // namespace screens_test
