// The 货物履历 window: a unit's way through three desks, and the goods list it opens from.
#include "history/history.h"

#include "history/hwll.h"
#include "outbound/issuer.h"
#include "shots.h"
#include "stockin/registration.h"
#include "support/scripted.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

void issue(db::Connection& c, const QString& barcode, const QString& customer) {
    const auto out = outbound::Issuer(c).issue({"XH-1", barcode, {}, customer, {}, QDate(2024, 4, 2)});
    EXPECT_EQ(out.result, outbound::IssueResult::Issued) << barcode.toStdString();
}

} // namespace

TEST(HistoryScreens, Grab) {
    const QString dir = shots::folder();
    TestDb db;
    ScriptedPrompter prompts;
    auto& c = db.conn();
    c.exec("insert into hwxh (xh, type_name) values ('XH-1', '笔记本')");
    history_test::atDesk("ls02", "李四", "仓库-2");
    data::DataSet units(c);
    units.setSql("select * from hwgl where 1=2");
    units.setTable("hwgl", "hwid");
    units.open();
    stockin::registerUnits(units, {"XH-1", 1, "3", QDate(2024, 3, 1), "到货"});
    history_test::atDesk("wangm", "王明", "CANGKU-DESK-02");
    issue(c, "6901234567890", "杭州市西湖区文三路数码港经销商（总店）");
    EXPECT_TRUE(outbound::Issuer(c).cancel({1, {}}));
    history_test::atDesk("li", "李空", "MENDIAN-01");
    issue(c, "6901234567891", "宁波恒达电脑有限公司");
    issue(c, "6901234567890", "绍兴电脑城科技发展有限公司");
    {
        auto w = history_test::goodsList(c, {}, "XH-1");
        history_test::typeInto(*w, "edtRemark", "客户要求更换为银色外壳，并加装 16G 内存");
        w->btnSaveClick();
        w->resize(1160, 620);
        EXPECT_TRUE(w->grab().save(dir + "/ckmx-hwll.png"));
    }
    Screen<ThwllFrm> s(c);
    history_test::search(s, "6901234567890");
    EXPECT_TRUE(s.w.grab().save(dir + "/hwll-barcode.png"));
    history_test::search(s, "1");
    EXPECT_TRUE(s.w.grab().save(dir + "/hwll-unit.png"));
}
