#pragma once

#include "data/session.h"
#include "db/connection.h"
#include "history/hwll.h"
#include "queries/ckmx.h"
#include "queries/goodscriteria.h"
#include "support/screen.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <memory>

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

// The goods list (货物查询) of the units with a bar code, or of a model, shown.
inline std::unique_ptr<TckmxFrm> goodsList(db::Connection& c, const QString& barcode, const QString& model = {}) {
    auto w = std::make_unique<TckmxFrm>(c);
    queries::GoodsQuery q;
    q.barcode = barcode;
    q.model = model;
    w->sqlWhere = queries::goodsCriteria(q);
    w->show();
    QApplication::processEvents();
    return w;
}

// Types over what a box of the window holds, key by key.
inline void typeInto(QWidget& w, const char* box, const QString& text) {
    auto* e = w.findChild<QLineEdit*>(box);
    ASSERT_NE(e, nullptr) << box;
    e->setFocus();
    e->selectAll();
    testing_support::keys(e, text);
}

// Types a bar code into 货物履历's box key by key over what it held, then
// Enter: "确定 &s." is the window's default button.
inline void search(testing_support::Screen<ThwllFrm>& s, const QString& typed) {
    auto* box = s.get<QLineEdit>("edtTxm");
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    testing_support::keys(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
}

} // namespace history_test
