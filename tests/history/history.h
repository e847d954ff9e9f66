#pragma once

#include "data/session.h"
#include "db/connection.h"
#include "support/screen.h"

#include <QDateTime>
#include <QStringList>

namespace history_test {

// Who and where the records of a test are made.
inline void atDesk(const QString& code = QStringLiteral("zs01"), const QString& name = QStringLiteral("张三"),
                   const QString& desk = QStringLiteral("前台一号")) {
    data::session::setOperator(code, name);
    data::session::setDesk(desk);
}

// The records after `after` (a llid), oldest first: what happened to which
// unit, and the unit after it, with the content.
inline QStringList records(db::Connection& c, qint64 after = 0) {
    return testing_support::rows(
        c, QStringLiteral("select cz, hwid, coalesce(hwmc, ''), coalesce(txm, ''), coalesce(pjh, ''), "
                          "coalesce(khmc, ''), coalesce(if_in, ''), coalesce(nr, '') from hwll where llid > %1 "
                          "order by llid")
               .arg(after));
}

inline qint64 lastRecord(db::Connection& c) {
    return c.scalar(QStringLiteral("select coalesce(max(llid), 0) from hwll")).toInt();
}

} // namespace history_test
