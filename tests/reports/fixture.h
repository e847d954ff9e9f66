#pragma once

#include "db/connection.h"
#include "units/stockcounts.h"

#include <QDateTime>

namespace reports_test {

inline db::Value orNull(const char* s) { return s ? db::Value(QString::fromUtf8(s)) : db::Value(); }
inline db::Value orNull(const QDateTime& d) { return d.isValid() ? db::Value(d) : db::Value(); }
inline db::Value orNull(int n) { return n ? db::Value(n) : db::Value(); }

// A unit as it may stand in the file, hand corrections included.
struct Unit {
    const char* hwmc; // nullptr: no code at all
    const char* state;
    int jhid;       // 0: none
    QDateTime rkrq; // invalid: none
    QDateTime ckrq;
    int mcid; // 0: none
};

// Each unit written as the program writes one: with its stock count kept.
inline void addUnits(db::Connection& c, std::initializer_list<Unit> units) {
    for (const Unit& u : units) {
        c.exec("insert into hwgl (hwmc, if_in, jhid, rkrq, ckrq, mcid) values (?, ?, ?, ?, ?, ?)",
               {orNull(u.hwmc), orNull(u.state), orNull(u.jhid), orNull(u.rkrq), orNull(u.ckrq), orNull(u.mcid)});
        units::stockcounts::move(c, std::nullopt,
                                 units::stockcounts::Place{orNull(u.hwmc), orNull(u.jhid), orNull(u.state)});
    }
}

inline QDateTime at(int m, int d, int h = 0) { return QDateTime(QDate(2024, m, d), QTime(h, 0)); }

// Two suppliers of one name, a category without models, models in two
// categories, and units that test every rule of the summary: a code in
// another letter case, a code no model has, no code at all, a unit sold and
// returned (it keeps its store sale), another state, times of day on the
// last day, and movements just outside March 2024.
inline void addGoods(db::Connection& c) {
    for (const char* s : {"华联电脑", "西湖数码", "华联电脑"})
        c.exec("insert into jhdw (dwmc) values (?)", {s});
    for (const char* t : {" 笔记本", "显示器", "空类"})
        c.exec("insert into cktype (type_name) values (?)", {t});
    c.exec("insert into hwxh (xh, type_name, mc) values ('X1', '笔记本', 'ThinkPad X1 Carbon 第十二代'), "
           "('X1-PRO', '笔记本', 'X1 专业版'), ('T14', '笔记本', 'ThinkPad T14'), ('P27', '显示器', '27 英寸显示器')");
    addUnits(c, {
                    {"X1", "入", 1, at(3, 1), {}, 0},
                    {"x1", "入", 2, at(3, 31, 18), {}, 0},
                    {"X1", "出", 1, at(2, 20), at(3, 5, 14), 0}, // to a dealer
                    {"X1", "出", 3, at(3, 2), at(3, 6), 7},      // in a store
                    {"X1", "入", 1, at(3, 3), {}, 8},            // sold and returned
                    {"X1-PRO", "入", 2, at(3, 10), {}, 0},
                    {"T14", "出", 2, at(1, 15), at(4, 1), 0}, // issued the day after March
                    {"T14", "坏", 1, at(3, 5), {}, 0},
                    {"ZZ9", "入", 1, at(3, 7), {}, 0}, // no model has this code
                    {"zz9", "出", 2, at(3, 8), at(3, 9), 0},
                    {nullptr, "入", 1, at(3, 4), {}, 0},
                    {"", "出", 1, at(2, 1), at(3, 10), 9},
                    {"P27", "出", 3, at(2, 28), at(2, 29), 0},
                    {"P27", "入", 0, {}, {}, 0},
                });
}

} // namespace reports_test
