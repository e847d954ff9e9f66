// A password in the database URI reaches no screen, log line or output,
// whatever goes wrong: each server message names the server by host, port
// and database, and a command the user is told to run leaves the password out.
#include "app/OpLogin.h"
#include "app/dmCk.h"
#include "app/startup.h"
#include "db/postgres.h"
#include "files/newdb.h"
#include "support/scripted.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <unistd.h>

using testing_support::Engine;
using testing_support::ScriptedPrompter;
using testing_support::serverUri;
using testing_support::TestDb;

namespace {

const QString kSecret = QStringLiteral("S3cr3t/Pw");

// Every line the program logs while it exists.
class Log {
public:
    Log() {
        lines().clear();
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; });
    }
    ~Log() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    QtMessageHandler previous_;
};

// The test server's URI for a database, with the password in the query or in
// the credentials ("postgresql://user:password@/db?host=...").
QString withPassword(const QString& database, bool inCredentials) {
    QString uri = serverUri();
    const qsizetype query = uri.indexOf('?');
    uri = "postgresql:///" + database + uri.mid(query);
    if (!inCredentials)
        return uri + "&password=" + QUrl::toPercentEncoding(kSecret);
    return QString(uri)
        .replace("postgresql:///", "postgresql://velmora:" + QUrl::toPercentEncoding(kSecret) + "@/")
        .remove("&user=velmora");
}

} // namespace

TEST(UriPassword, NoMessageLogLineOrOutputHoldsIt) {
    if (serverUri().isEmpty())
        GTEST_SKIP() << "no test server: VELMORA_TEST_PG is not set";
    TestDb good(Engine::Postgres);
    TestDb older(Engine::Postgres);
    const QString goodDb = good.path().section('/', 3).section('?', 0, 0);
    const QString olderDb = older.path().section('/', 3).section('?', 0, 0);
    Log log;
    ScriptedPrompter prompts;
    QStringList said; // what the tool printed

    auto admin = db::openPostgres(serverUri());
    const QString empty = QString("velmora_secrets_%1").arg(getpid());
    for (const bool inCredentials : {false, true}) {
        // Made again each time: the tool below fills the empty one and mends the older one.
        admin->exec(QString("drop database if exists %1 with (force)").arg(empty));
        admin->exec(QString("create database %1").arg(empty));
        older.conn().exec("update velmora_meta set version = 1");
        // The database without tables, an older one, a missing one, a refused login, malformed URIs.
        const QStringList uris = {
            withPassword(empty, inCredentials),
            withPassword(olderDb, inCredentials),
            withPassword("velmora_no_such_database", inCredentials),
            withPassword(goodDb, inCredentials).replace("user=velmora", "user=nobody_such_role"),
            withPassword(goodDb, inCredentials) + "&hots=x",
            withPassword(goodDb, inCredentials).replace(QUrl::toPercentEncoding(kSecret), "S3cr3t%zz"),
            withPassword(goodDb, inCredentials).replace("postgresql://", "postgresq://"),
        };
        for (const QString& uri : uris) {
            // The program started on it, and its login pressed.
            {
                TdmCk data(uri);
                TOpLoginFrm login(data.adocnCk());
                login.findChild<QLineEdit*>("edtName")->setText("admin");
                QTest::mouseClick(login.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            }
            // The tool run on it.
            const files::newdb::Output out{[&](const QString& t) { said << t; }, [&](const QString& t) { said << t; }};
            files::newdb::run({uri}, out);
            files::newdb::run({"--upgrade", uri}, out);
            files::newdb::run({"--copy", good.dir() + "/none.mdb", uri}, out);
            files::newdb::run({"--copy=" + uri}, out);
            said << app::parseStart({uri}, {}).error;
        }
        // A wait stopped on a working connection names the server the same way.
        TdmCk data(withPassword(goodDb, inCredentials));
        struct Stop : db::WaitWatcher {
            bool tick(int) override { return true; }
            void done() override {}
        } stop;
        db::setWaitWatcher(&stop);
        try {
            data.adocnCk().scalar("select pg_sleep(5)");
        } catch (const db::DbError& e) {
            said << e.text() << e.engineText();
        }
        db::setWaitWatcher(nullptr);
    }
    admin->exec(QString("drop database %1 with (force)").arg(empty));
    said << app::helpText() << app::versionText() << files::newdb::usage();

    const QStringList everything = prompts.texts() + Log::lines() + said;
    EXPECT_FALSE(prompts.shown.empty());
    for (const QString& text : everything) {
        EXPECT_FALSE(text.contains("S3cr3t")) << text.toStdString();
        EXPECT_FALSE(text.contains(QUrl::toPercentEncoding(kSecret))) << text.toStdString();
    }
    // The messages name the server and the command to run, without the password.
    const QString server = db::serverName(serverUri()).section('/', 0, -2);
    EXPECT_TRUE(prompts.texts().contains("数据库服务器 " + server + "/" + empty +
                                         " 上的这个数据库中没有本系统的数据表，请先运行 velmora-newdb "
                                         "postgresql:///" +
                                         empty + serverUri().mid(serverUri().indexOf('?'))))
        << prompts.texts().join('\n').toStdString();
    EXPECT_TRUE(prompts.texts().contains("数据库服务器 " + server + "/" + olderDb +
                                         " 上的数据库版本 (1) 较旧，请先运行 velmora-newdb --upgrade "
                                         "postgresql://velmora@/" +
                                         olderDb + serverUri().mid(serverUri().indexOf('?')).remove("&user=velmora") +
                                         " 升级"))
        << prompts.texts().join('\n').toStdString();
}
