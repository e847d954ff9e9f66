// The 库存汇总 window with everyday data.
#include "reports/kchz.h"
#include "shots.h"
#include "support/desktop.h"
#include "support/scripted.h"
#include "support/testdb.h"
#include "ui/screenfont.h"
#include "units/stockcounts.h"

#include <QApplication>
#include <QTableView>

#include <gtest/gtest.h>

TEST(ReportsScreens, GrabTheSummaryWithItsTwoCharts) {
    const QString dir = shots::folder();
    ui::useScreenFont(); // as the program does
    testing_support::TestDb db;
    testing_support::ScriptedPrompter prompts;
    auto& c = db.conn();
    for (const char* s : {"联想（北京）有限公司杭州分公司", "华硕电脑浙江总代理", "戴尔中国华东仓储中心"})
        c.exec("insert into jhdw (dwmc) values (?)", {s});
    for (const char* t : {"笔记本电脑", "台式机", "显示器", "打印机及办公设备"})
        c.exec("insert into cktype (type_name) values (?)", {t});
    const char* names[] = {"ThinkPad X1 Carbon 第十二代商务本",
                           "启天M430 商用台式电脑（i5/16G/512G）",
                           "ThinkVision P27h-20 27英寸2K显示器",
                           "小新Pro 16 锐龙版 高性能轻薄本",
                           "扬天M4000q 迷你主机",
                           "LaserJet Pro M404dn 黑白激光打印机"};
    const char* types[] = {"笔记本电脑", "台式机", "显示器", "笔记本电脑", "台式机", "打印机及办公设备"};
    db::Transaction t(c);
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    for (int m = 0; m < 28; ++m) {
        const QString code = QStringLiteral("%1-%2").arg(m % 6 == 5 ? "HP" : "LX").arg(2400 + m * 7);
        c.exec("insert into hwxh (xh, type_name, mc) values (?, ?, ?)", {code, types[m % 6], names[m % 6]});
        for (int u = 0; u < 3 + (m * 37) % 60; ++u) {
            const QDate in = first.addDays((u * 5 + m) % 28);
            const bool out = u % 3 == 0;
            c.exec("insert into hwgl (hwmc, if_in, jhid, rkrq, ckrq, mcid) values (?, ?, ?, ?, ?, ?)",
                   {code, out ? "出" : "入", 1 + m % 3, in, out ? db::Value(in.addDays(2)) : db::Value(),
                    out && u % 2 ? db::Value(1 + u) : db::Value()});
        }
    }
    units::stockcounts::mend(c); // the units above, counted as the program keeps them
    t.commit();

    TkchzFrm w(c);
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir + "/kchz.png"));
    w.findChild<QTableView*>("DBGrid1")->selectRow(2);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir + "/kchz-model.png"));
    {
        testing_support::FakeDesktop desk(dir);
        w.BitBtn2Click();
    }
    EXPECT_TRUE(prompts.shown.empty()) << prompts.last().toStdString();
}
