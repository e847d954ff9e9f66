#include "units/stockin.h"

#include "core/codes.h"
#include "data/dataset.h"
#include "units/rows.h"

namespace units {

void stockIn(data::DataSet& list, const QString& model, qint64 supplier, const QDate& date, const QString& remark,
             int count, const std::function<void(int stored)>& stored) {
    list.checkBrowseMode();
    writeAsUnits(list);
    const int heldBefore = list.rowsHeld();
    const int currentBefore = list.currentRow();
    // The grid and the count follow once at the end, not after each of N rows.
    const data::ControlsDisabled quiet(list);
    db::Transaction tx(list.connection());
    try {
        list.appendCopies({{list.fieldIndex(QStringLiteral("if_in")), core::codes::kInStock},
                           {list.fieldIndex(QStringLiteral("jhid")), supplier},
                           {list.fieldIndex(QStringLiteral("hwmc")), model},
                           {list.fieldIndex(QStringLiteral("rkrq")), db::Value(date)},
                           {list.fieldIndex(QStringLiteral("remark")), remark}},
                          count, stored);
        tx.commit();
    } catch (...) {
        // The transaction takes the rows back out of the file; the list forgets them.
        list.forgetRowsAfter(heldBefore);
        if (currentBefore >= 0 && currentBefore < list.count())
            list.setCurrentRow(currentBefore);
        throw;
    }
}

} // namespace units
