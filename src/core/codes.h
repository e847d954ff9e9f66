#pragma once

#include <QString>

// The codes the database file stores, as the screens and every other program
// reading the file know them.
namespace core::codes {

// hwgl.if_in: a unit in the warehouse, or issued (to a dealer's customer or a store).
inline const QString kInStock = QStringLiteral("入");
inline const QString kIssued = QStringLiteral("出");

// The right columns of table operator: only exactly "有" grants a right.
inline const QString kGranted = QStringLiteral("有");
inline const QString kRefused = QStringLiteral("无");
inline bool grants(const QString& value) { return value == kGranted; }

// jxs.type: a dealer or a store.
inline const QString kDealer = QStringLiteral("jx");
inline const QString kStore = QStringLiteral("mc");

// mcxs.finish: a store sale still open, or done.
inline const QString kUnfinished = QStringLiteral("否");
inline const QString kFinished = QStringLiteral("完工");

// hwll.cz: what happened to a unit, as its history names it.
enum class UnitEvent {
    StockIn,     // 入库: registered
    Issue,       // 出库: issued to a dealer's customer
    CancelIssue, // 取消出库: the issue taken back
    StoreSale,   // 卖场销售: sold under a store sale
    StoreCancel, // 卖场取消: taken back out of its sale
    Return,      // 退回: back into stock as its sale was deleted
    Correction,  // 修改: corrected by hand
    Deletion,    // 删除: deleted
    // 退货: brought back by its customer after it was issued or sold, with the reason
    CustomerReturn,
    StockGain, // 盘盈: found on the shelf by a stock-take beyond the books, taken in
    StockLoss, // 盘亏: missing from the shelf at a stock-take, taken out of stock
};
inline QString eventText(UnitEvent e) {
    switch (e) {
    case UnitEvent::StockIn: return QStringLiteral("入库");
    case UnitEvent::Issue: return QStringLiteral("出库");
    case UnitEvent::CancelIssue: return QStringLiteral("取消出库");
    case UnitEvent::StoreSale: return QStringLiteral("卖场销售");
    case UnitEvent::StoreCancel: return QStringLiteral("卖场取消");
    case UnitEvent::Return: return QStringLiteral("退回");
    case UnitEvent::Correction: return QStringLiteral("修改");
    case UnitEvent::Deletion: return QStringLiteral("删除");
    case UnitEvent::CustomerReturn: return QStringLiteral("退货");
    case UnitEvent::StockGain: return QStringLiteral("盘盈");
    case UnitEvent::StockLoss: return QStringLiteral("盘亏");
    }
    return {};
}

} // namespace core::codes
