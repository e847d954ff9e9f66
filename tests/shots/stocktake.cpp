// The 盘点 window in the middle of a count.
#include "shots.h"
#include "stocktake/pd.h"
#include "support/goods.h"
#include "support/screen.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(StockTakeShots, ACountInProgress) {
    TestDb db(Engine::Sqlite);
    auto& c = db.conn();
    c.exec("insert into cktype (type_name) values ('笔记本'), ('台式机'), ('显示器')");
    c.exec("insert into hwxh (xh, type_name, mc) values ('TP-X1C', '笔记本', 'ThinkPad X1 Carbon'), "
           "('TP-T14', '笔记本', 'ThinkPad T14'), ('XH-E14', '笔记本', '昭阳 E14'), "
           "('HP-800', '台式机', 'EliteDesk 800 G9'), ('DELL-P24', '显示器', '戴尔 P2422H 显示器')");
    const struct {
        const char* model;
        int units;
    } stock[] = {{"TP-X1C", 12}, {"TP-T14", 8}, {"XH-E14", 5}, {"HP-800", 3}, {"DELL-P24", 20}};
    for (const auto& s : stock)
        for (int i = 0; i < s.units; ++i)
            addUnit(c, s.model);
    ScriptedPrompter prompter;
    Screen<TpdFrm> s(c);
    s.w.resize(1000, 700);
    s.press("btnNew");
    for (int i = 0; i < 12; ++i)
        s.get<QLineEdit>("edtScan")->setText("tp-x1c"), s.press("btnScan");
    for (int i = 0; i < 7; ++i)
        s.get<QLineEdit>("edtScan")->setText("TP-T14"), s.press("btnScan");
    s.get<QLineEdit>("edtScan")->setText("XH-E15");
    s.press("btnScan");
    EXPECT_TRUE(s.w.grab().save(shots::folder() + QStringLiteral("/pd.png")));
}
