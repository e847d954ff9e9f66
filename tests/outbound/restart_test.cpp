// The outbound window on a server that stops and starts again while it is open.
#include "data/tablewriter.h"
#include "files/schema.h"
#include "outbound/ck.h"
#include "support/goods.h"
#include "support/privateserver.h"
#include "support/screen.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(OutboundOnAServer, TheOpenWindowGoesOnAfterARestartAndTheLossIsSaidOnceNamingTheServer) {
    PrivateServer server;
    // The test needs a PostgreSQL server binary; without one it is skipped rather than failed.
    if (!server.available())
        GTEST_SKIP() << "no PostgreSQL server installed";
    const QString uri = server.makeDatabase();
    auto c = files::schema::openDatabase(uri);
    // The messages below name the server by the connection's fileName().
    const QString name = c->fileName();
    c->exec("insert into hwxh (xh, type_name) values ('XH-001', '笔记本')");
    addJxs(*c, "杭州华联", "杭州");
    for (int i = 0; i < 3; ++i)
        addUnit(*c, "XH-001");
    ScriptedPrompter prompter;
    Screen<TckFrm> s(*c);
    const auto issue = [&](const QString& txm) {
        s.get<QComboBox>("cmbXh")->setEditText("XH-001");
        s.get<QLineEdit>("edtTxm")->setText(txm);
        s.get<QComboBox>("cmbKhmc")->setEditText("杭州华联");
        prompter.clear();
        s.press("btnCk");
        return prompter.texts();
    };
    const auto listed = [&] {
        QStringList r;
        data::DataSet& l = s.w.issued();
        for (int i = 0; i < l.count(); ++i)
            r << l.displayText(i, l.fieldIndex("txm"));
        return r;
    };
    ASSERT_EQ(issue("TX-1"), QStringList());

    server.stop();
    // The first issue after the stop reports both the lost connection and the failed reconnect.
    // The second issue says only that no connection can be made, so the loss itself is told once.
    EXPECT_EQ(issue("TX-2"), QStringList{"与数据库服务器 " + name +
                                         " 的连接已断开，重新连接也没有成功，请检查服务器是否已启动、网络是否通畅"});
    EXPECT_EQ(issue("TX-2"), QStringList{"无法连接数据库服务器 " + name + "，请检查服务器是否已启动、网络是否通畅"});
    EXPECT_EQ(listed(), QStringList{"TX-1"}); // the list stays as it was
    server.start();

    // Once the server is back, the next issue goes through on its own, with no new window.
    EXPECT_EQ(issue("TX-2"), QStringList());
    EXPECT_EQ(listed(), (QStringList{"TX-1", "TX-2"}));
    EXPECT_EQ(issuedCount(*c), 2);
    // Its writes are still guarded by the values the list read.
    files::schema::openDatabase(uri)->exec("update hwgl set khmc = '银泰卖场' where txm = 'TX-1'");
    s.w.issued().setCurrentRow(0);
    prompter.clear();
    s.get<QAction>("N1")->trigger();
    EXPECT_EQ(prompter.last(), data::StaleRow().text());
    EXPECT_EQ(state(*c, 1), "出");
}
