// The store sale window on a server that stops and starts again while it is open.
#include "files/schema.h"
#include "sales.h"
#include "storesales/mc.h"
#include "support/goods.h"
#include "support/privateserver.h"
#include "support/screen.h"

#include <QComboBox>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(StoreSaleOnAServer, IssuingGoesOnAfterARestartWithTheSaleStillCurrent) {
    PrivateServer server;
    // Without an installed PostgreSQL server the test is skipped rather than failed.
    if (!server.available())
        GTEST_SKIP() << "no PostgreSQL server installed";
    const QString uri = server.makeDatabase();
    auto c = files::schema::openDatabase(uri);
    const QString name = c->fileName();
    c->exec("insert into hwxh (xh, type_name) values ('XH-1', '笔记本')");
    addJxs(*c, "A店", "杭州", "mc");
    const qint64 sale = addSale(*c, "张三");
    for (int i = 0; i < 2; ++i)
        addUnit(*c, "XH-1");
    ScriptedPrompter prompter;
    Screen<TmcFrm> s(*c);
    // Each call clears the prompter first, so it returns only what one press of "出库" showed, and
    // an empty list means the unit was issued.
    const auto issue = [&] {
        s.get<QComboBox>("cmbXh")->setEditText("XH-1");
        prompter.clear();
        s.press("BitBtn2");
        return prompter.texts();
    };
    ASSERT_EQ(issue(), QStringList());

    server.stop();
    // With the server stopped, the press is reported as a lost connection that could not be
    // restored, and the message names the database read before the stop.
    EXPECT_EQ(issue(), QStringList{"与数据库服务器 " + name +
                                   " 的连接已断开，重新连接也没有成功，请检查服务器是否已启动、网络是否通畅"});
    server.start();

    EXPECT_EQ(issue(), QStringList());
    // Two units: one issued before the stop and one after the restart; the refused attempt took
    // none.
    EXPECT_EQ(c->scalar("select count(*) from hwgl where if_in = '出' and mcid = ?", {sale}).toInt(), 2);
    EXPECT_EQ(s.w.findChild<ui::DataGrid*>("DBGrid2")->model()->rowCount(), 2);
}
