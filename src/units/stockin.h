#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace data {
class DataSet;
}

namespace units {

// 入库: `count` new units of the model from the supplier, in stock from
// `date`, written and appended to `list` (rows of hwgl), the last one current,
// each with its record in the history; all in one transaction, so that either
// all are stored and listed or none is and the list is as it was. `stored`
// hears after each statement how many are written. Errors are thrown after the
// list has been put back.
void stockIn(data::DataSet& list, const QString& model, qint64 supplier, const QDate& date, const QString& remark,
             int count, const std::function<void(int stored)>& stored = {});

} // namespace units
