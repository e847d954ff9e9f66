// Started from the desk's menu: the data folder, the first start's choices,
// and the choice kept for the next start.
#include "app/deskstart.h"
#include "app/firstStart.h"
#include "app/startup.h"
#include "files/schema.h"
#include "support/screen.h"
#include "support/scripted.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using app::DeskChoice;
using app::DeskPlan;
using app::DeskStart;
using testing_support::Engine;
using testing_support::ScriptedModals;
using testing_support::ScriptedPrompter;
using testing_support::TestDb;

namespace {

QString fixture(const QString& name) { return QStringLiteral(VELMORA_ACCESS_FIXTURES "/") + name; }

QByteArray digestOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

int unitsIn(const QString& database) {
    return files::schema::openDatabase(database)->scalar("select count(*) from hwgl").toInt();
}

// A user's home: the data folder (not made yet) and the settings file.
struct Home {
    QTemporaryDir dir;
    DeskStart desk{dir.filePath("data/velmora"), dir.filePath("config/velmora/velmora.conf")};
    QString data(const QString& name = {}) const {
        return name.isEmpty() ? desk.dataFolder() : desk.dataFolder() + "/" + name;
    }
};

// The working folder as it was before the test changed it.
struct KeepWorkingFolder {
    QString before = QDir::currentPath();
    ~KeepWorkingFolder() { QDir::setCurrent(before); }
};

QString workingFolder() { return QDir::current().canonicalPath(); }
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

} // namespace

TEST(DeskStart, TheRememberedChoiceComesFirstThenTheDataFoldersFileElseTheFirstStart) {
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath("仓库 二号/ck.mdb");
    QDir().mkpath(QFileInfo(other).path());
    files::schema::createDatabase(other);

    struct Case {
        const char* what;
        DeskChoice remembered;
        bool fileInDataFolder;
        DeskPlan::Step step;
        QString database; // "DATA" for the data folder's ck.mdb
        QString folder;
        QString notice;
    };
    const Case cases[] = {
        {"nothing", {}, false, DeskPlan::Step::FirstStart, "", "", ""},
        {"a file in the data folder", {}, true, DeskPlan::Step::Open, "DATA", "DATA", ""},
        {"a file elsewhere", DeskChoice::file(other), true, DeskPlan::Step::Open, other, QFileInfo(other).path(), ""},
        {"a server", DeskChoice::server("postgresql://desk1@server/velmora"), true, DeskPlan::Step::Open,
         "postgresql://desk1@server/velmora", "DATA", ""},
        {"a file that has gone", DeskChoice::file(elsewhere.filePath("gone/ck.mdb")), true, DeskPlan::Step::FirstStart,
         "", "",
         QStringLiteral("上次选用的数据库文件 %1 已经不在了（移走、改名或删除了？）。\n请重新选择要用的数据库。")
             .arg(QDir::toNativeSeparators(elsewhere.filePath("gone/ck.mdb")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        ASSERT_EQ(home.desk.makeDataFolder(), QString());
        if (c.fileInDataFolder)
            files::schema::createDatabase(home.desk.newDatabase());
        if (c.remembered.kind != DeskChoice::Kind::None) {
            ASSERT_TRUE(home.desk.remember(c.remembered));
        }
        const DeskPlan plan = home.desk.plan();
        EXPECT_EQ(plan.step, c.step);
        EXPECT_EQ(plan.database, c.database == "DATA" ? home.data("ck.mdb") : c.database);
        EXPECT_EQ(plan.folder, c.folder == "DATA" ? home.data() : c.folder);
        EXPECT_EQ(plan.notice, c.notice);
    }
}

TEST(DeskStart, TheChoiceIsKeptInTheSettingsFileAndAPasswordNever) {
    Home home;
    EXPECT_EQ(home.desk.remembered(), DeskChoice());
    // The settings folder is made; a path of any letters comes back as it was.
    const DeskChoice file = DeskChoice::file(home.dir.filePath("数据/../数据/ck 2025.mdb"));
    EXPECT_EQ(file.where, home.dir.filePath("数据/ck 2025.mdb"));
    ASSERT_TRUE(home.desk.remember(file));
    EXPECT_EQ(home.desk.remembered(), file);
    EXPECT_EQ(DeskStart(home.data(), home.desk.settingsFile()).remembered(), file);

    ASSERT_TRUE(home.desk.remember(DeskChoice::server("postgresql://desk1@server/velmora?sslmode=require")));
    EXPECT_EQ(home.desk.remembered(), DeskChoice::server("postgresql://desk1@server/velmora?sslmode=require"));

    for (const char* uri :
         {"postgresql://desk1:geheim@server/velmora", "postgresql://desk1@server/velmora?password=x"}) {
        EXPECT_FALSE(home.desk.remember(DeskChoice::server(uri))) << uri;
        EXPECT_EQ(home.desk.remembered().where, "postgresql://desk1@server/velmora?sslmode=require");
    }
    QFile settings(home.desk.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray kept = settings.readAll();
    EXPECT_FALSE(kept.contains("geheim"));
    EXPECT_FALSE(kept.contains("password"));

    // A settings file that cannot be written is said by the result.
    Home blocked;
    QFile(blocked.dir.filePath("config")).open(QIODevice::WriteOnly); // a file where its folder would be
    EXPECT_FALSE(blocked.desk.remember(file));
}

TEST(DeskStart, ATypedUriIsTriedOnlyWhenItCanBeReadAndHoldsNoPassword) {
    const QString pgpass = QStringLiteral("~/.pgpass");
    struct Case {
        QString uri;
        QString says; // the start of the sentence; empty: it may be tried
    } cases[] = {
        {"postgresql://desk1@server/velmora", ""},
        {"postgres://server:5433/velmora?sslmode=require", ""},
        {"  ", "请填写数据库服务器的连接 URI"},
        {"server1/velmora", "数据库连接 URI server1/velmora 有误：应以 postgresql:// 或 postgres:// 开头"},
        {"postgresql://desk1:s3cret@server/velmora?colour=red",
         "数据库连接 URI postgresql://desk1@server/velmora?colour=red 有误：没有名为 colour 的参数"},
        {"postgresql://desk1:s3cret@server/velmora", "连接 URI 中不能写密码"},
        {"postgresql://desk1@server/velmora?password=s3cret&sslmode=require", "连接 URI 中不能写密码"},
    };
    for (const Case& c : cases) {
        const QString problem = DeskStart::serverProblem(c.uri);
        EXPECT_TRUE(c.says.isEmpty() ? problem.isEmpty() : problem.startsWith(c.says))
            << c.uri.toStdString() << ": " << problem.toStdString();
        EXPECT_FALSE(problem.contains("s3cret")) << problem.toStdString();
        if (problem.startsWith("连接 URI 中不能写密码")) {
            EXPECT_TRUE(problem.contains(pgpass));
            EXPECT_TRUE(problem.endsWith(c.uri.contains('?') ? "postgresql://desk1@server/velmora?sslmode=require"
                                                             : "postgresql://desk1@server/velmora"))
                << problem.toStdString();
        }
    }
}

TEST(DeskStart, TheDataFolderIsMadeWhenMissingAndEntered) {
    KeepWorkingFolder keep;
    Home home;
    EXPECT_EQ(app::enterDataFolder(home.desk), QString());
    EXPECT_EQ(workingFolder(), canonical(home.data()));
    EXPECT_EQ(app::enterDataFolder(home.desk), QString()); // there already

    Home blocked;
    QDir().mkpath(blocked.dir.filePath("data"));
    QFile(blocked.data()).open(QIODevice::WriteOnly); // a file of its name
    EXPECT_EQ(app::enterDataFolder(blocked.desk),
              QStringLiteral("不能建立数据文件夹 %1").arg(QDir::toNativeSeparators(blocked.data())));
}

TEST(DeskStart, ADatabaseNamedOnTheCommandLineKeepsNamingTheSameFile) {
    KeepWorkingFolder keep;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString here = QDir::currentPath();
    for (const auto& [named, anchored] : std::vector<std::pair<QString, QString>>{
             {"ck.mdb", here + "/ck.mdb"},
             {"../x/./ck2.mdb", QDir::cleanPath(here + "/../x/ck2.mdb")},
             {"/srv/ck.mdb", "/srv/ck.mdb"},
             {"postgresql://desk1@server/velmora", "postgresql://desk1@server/velmora"},
             {"file:ck.mdb?mode=ro", "file:ck.mdb?mode=ro"},
         })
        EXPECT_EQ(app::anchored(named), anchored) << named.toStdString();
}

namespace {

// A start from the menu, with the first start's window answered by the script.
struct MenuStart {
    KeepWorkingFolder keep;
    Home home;
    ScriptedPrompter prompts;
    ScriptedModals modals;

    MenuStart() { EXPECT_EQ(app::enterDataFolder(home.desk), QString()); }

    // The first start's window, answered by `answer`; more steps follow for
    // the dialogs it opens.
    void answer(std::function<void(TfirstStartFrm&)> answer) {
        modals.steps.push_back([answer](QDialog& d) {
            auto* first = qobject_cast<TfirstStartFrm*>(&d);
            ASSERT_NE(first, nullptr) << d.objectName().toStdString();
            EXPECT_EQ(first->windowTitle(), "第一次启动");
            answer(*first);
        });
    }
    // A file dialog of the first start, answered with a file as the user picks it.
    void chooseFile(const QString& dialogName, const QString& path) {
        modals.steps.push_back([dialogName, path](QDialog& d) {
            EXPECT_EQ(d.objectName(), dialogName);
            auto* files = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(files, nullptr);
            files->selectFile(path);
            QTest::keyClick(files->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
        });
    }
    std::optional<QString> start() { return app::menuDatabase(home.desk); }
};

void press(TfirstStartFrm& w, const char* button) {
    auto* b = w.findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

void pressAndLeave(TfirstStartFrm& w, const char* button) {
    press(w, button);
    if (w.isVisible())
        press(w, "btnExit");
}

} // namespace

TEST(FirstStart, ANewDatabaseIsMadeInTheDataFolderAndTheNextStartOpensItWithoutAsking) {
    MenuStart menu;
    menu.answer([](TfirstStartFrm& w) {
        EXPECT_EQ(w.focusWidget(), w.findChild<QPushButton*>("btnNew"));
        press(w, "btnNew");
    });
    const std::optional<QString> database = menu.start();
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(*database, menu.home.data("ck.mdb"));
    EXPECT_EQ(workingFolder(), canonical(menu.home.data()));
    EXPECT_EQ(unitsIn(*database), 0);
    ASSERT_EQ(menu.prompts.shown.size(), 1u);
    EXPECT_TRUE(menu.prompts.last().startsWith(
        QStringLiteral("已在数据文件夹 %1 中新建数据库 ck.mdb。").arg(QDir::toNativeSeparators(menu.home.data()))));
    EXPECT_TRUE(menu.prompts.last().contains("admin、密码 qezmu"));
    EXPECT_EQ(menu.home.desk.remembered(), DeskChoice::file(menu.home.data("ck.mdb")));

    menu.prompts.clear();
    EXPECT_EQ(menu.start(), database);
    EXPECT_EQ(menu.modals.count, 1);
    EXPECT_TRUE(menu.prompts.shown.empty());
}

TEST(FirstStart, AnExistingFileElsewhereIsOpenedInItsOwnFolderOnceItOpens) {
    TestDb existing; // this system's file, with another name
    const QString chosen = existing.dir() + "/总仓 2025.mdb";
    ASSERT_TRUE(QFile::copy(existing.path(), chosen));
    QTemporaryDir other;
    const QString notOurs = other.filePath("notes.mdb");
    QFile text(notOurs);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database at all");
    text.close();

    MenuStart menu;
    // Each refused file leaves the window open for another choice.
    const bool haveAccess = QFile::exists(fixture("ck-small.mdb"));
    menu.answer([&](TfirstStartFrm& w) {
        if (haveAccess) {
            press(w, "btnOpen");
            EXPECT_TRUE(w.isVisible());
        }
        press(w, "btnOpen");
        EXPECT_TRUE(w.isVisible());
        press(w, "btnOpen"); // the file dialog cancelled
        EXPECT_TRUE(w.isVisible());
        press(w, "btnOpen");
    });
    if (haveAccess)
        menu.chooseFile("dlgOpenDatabase", fixture("ck-small.mdb"));
    menu.chooseFile("dlgOpenDatabase", notOurs);
    menu.modals.steps.push_back([](QDialog& d) { d.reject(); });
    menu.chooseFile("dlgOpenDatabase", chosen);

    const std::optional<QString> database = menu.start();
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(canonical(*database), canonical(chosen));
    EXPECT_EQ(workingFolder(), canonical(existing.dir()));
    EXPECT_EQ(menu.home.desk.remembered(), DeskChoice::file(chosen));
    EXPECT_FALSE(QFile::exists(menu.home.data("ck.mdb")));

    QStringList said = menu.prompts.texts();
    if (haveAccess) {
        EXPECT_EQ(
            said.takeFirst(),
            QStringLiteral("%1 是旧系统的 Access 数据库文件，请用“转换旧系统的 Access 文件”把它转换为新的数据库。")
                .arg(QDir::toNativeSeparators(QDir::cleanPath(fixture("ck-small.mdb")))));
    }
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("不能打开 %1：\n").arg(notOurs))) << said[0].toStdString();

    // The next start goes to the same file, from its own folder.
    QDir::setCurrent(QDir::rootPath());
    EXPECT_EQ(menu.start(), database);
    EXPECT_EQ(workingFolder(), canonical(existing.dir()));

    // Gone: said, and the first start again.
    ASSERT_TRUE(QFile::remove(chosen));
    menu.prompts.clear();
    menu.answer([](TfirstStartFrm& w) { press(w, "btnExit"); });
    EXPECT_EQ(menu.start(), std::nullopt);
    EXPECT_EQ(menu.prompts.texts(),
              QStringList{QStringLiteral("上次选用的数据库文件 %1 已经不在了（移走、改名或删除了？）。\n"
                                         "请重新选择要用的数据库。")
                              .arg(QDir::toNativeSeparators(DeskChoice::file(chosen).where))});
}

TEST(FirstStart, TheOldAccessFileIsConvertedIntoTheDataFolderAndStaysWhereAndAsItWas) {
    if (!QFile::exists(fixture("ck-small.mdb")))
        GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES;
    QTemporaryDir oldDesk;
    const QString old = oldDesk.filePath("ck.mdb");
    ASSERT_TRUE(QFile::copy(fixture("ck-small.mdb"), old));
    QTemporaryDir other;
    const QString velmoraFile = other.filePath("ck.mdb");
    files::schema::createDatabase(velmoraFile);

    MenuStart menu;
    QString progress;
    menu.answer([&](TfirstStartFrm& w) {
        press(w, "btnConvert"); // this system's own file is no Access file
        EXPECT_TRUE(w.isVisible());
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(top); d && d->isVisible())
                    progress = d->objectName() + " " + d->labelText();
        });
        press(w, "btnConvert");
    });
    menu.chooseFile("dlgAccessFile", velmoraFile);
    menu.chooseFile("dlgAccessFile", old);

    const std::optional<QString> database = menu.start();
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(*database, menu.home.data("ck.mdb"));
    EXPECT_EQ(workingFolder(), canonical(menu.home.data()));
    EXPECT_EQ(unitsIn(*database), 2000);
    EXPECT_EQ(digestOf(old), digestOf(fixture("ck-small.mdb")));
    EXPECT_EQ(QDir(oldDesk.path()).entryList(QDir::Files), QStringList{"ck.mdb"});
    EXPECT_EQ(progress, "dlgAccessProgress 正在转换 ck.mdb，请稍候……");
    EXPECT_EQ(menu.home.desk.remembered(), DeskChoice::file(menu.home.data("ck.mdb")));
    EXPECT_EQ(menu.prompts.texts(),
              (QStringList{QStringLiteral("%1 不是旧系统的 Access 数据库文件。").arg(velmoraFile),
                           QStringLiteral("已把 %1 转换为数据文件夹中的新数据库 ck.mdb。\n旧文件没有改动，仍在原处。\n"
                                          "操作员用原来的代码和密码登录。\n\n"
                                          "货物 2000 条，进货单位 3 条，货物类别 4 条，产品型号 6 条，"
                                          "经销商及卖场 4 条，卖场销售 50 条，操作员 10 条，地区 5 条。")
                               .arg(old)}));
}

TEST(FirstStart, AConversionThatDidNotComeOverLeavesNothingAndTheWindowOpen) {
    if (!QFile::exists(fixture("foreign.mdb")))
        GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES;
    QTemporaryDir oldDesk;
    const QString old = oldDesk.filePath("other.mdb");
    ASSERT_TRUE(QFile::copy(fixture("foreign.mdb"), old));
    MenuStart menu;
    menu.answer([](TfirstStartFrm& w) { pressAndLeave(w, "btnConvert"); });
    menu.chooseFile("dlgAccessFile", old);
    EXPECT_EQ(menu.start(), std::nullopt);
    ASSERT_EQ(menu.prompts.shown.size(), 1u);
    EXPECT_TRUE(menu.prompts.last().startsWith("转换没有完成，other.mdb 没有改动：\n旧数据库不能原样转换"))
        << menu.prompts.last().toStdString();
    EXPECT_EQ(QDir(menu.home.data()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(digestOf(old), digestOf(fixture("foreign.mdb")));
    EXPECT_EQ(menu.home.desk.remembered(), DeskChoice());
}

TEST(FirstStart, ADamagedOldFileIsRefusedWithTheOfferToSalvageWhatCanBeRead) {
    if (!QFile::exists(fixture("ck-small.mdb")))
        GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES;
    QTemporaryDir oldDesk;
    const QString old = oldDesk.filePath("ck.mdb");
    {
        QFile in(fixture("ck-small.mdb"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        bytes[0x18013] = char(0xff); // the units' declared count
        QFile out(old);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const QByteArray before = digestOf(old);
    for (const bool salvage : {false, true}) {
        MenuStart menu;
        menu.prompts.offers = {salvage};
        menu.answer([](TfirstStartFrm& w) { pressAndLeave(w, "btnConvert"); });
        menu.chooseFile("dlgAccessFile", old);
        const std::optional<QString> database = menu.start();
        EXPECT_EQ(menu.prompts.offered, QStringList{"尽量转换"});
        EXPECT_TRUE(menu.prompts.shown[0].text.startsWith(
            "转换没有完成，ck.mdb 没有改动：\n旧数据库不能原样转换，没有写入任何内容（共 1 处问题）：\n"
            "  数据表 hwgl（货物）：旧文件的表定义记有 4278192080 行，读出的是 2000 行"))
            << menu.prompts.shown[0].text.toStdString();
        EXPECT_EQ(digestOf(old), before);
        if (!salvage) {
            EXPECT_EQ(database, std::nullopt);
            EXPECT_EQ(QDir(menu.home.data()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
            continue;
        }
        ASSERT_TRUE(database.has_value());
        EXPECT_EQ(unitsIn(*database), 2000); // every row could be read: only the count was damaged
        EXPECT_TRUE(QFile::exists(menu.home.data("ck.mdb-转换报告.txt")));
        EXPECT_TRUE(menu.prompts.last().contains("数据表 hwgl（货物）：表定义记有 4278192080 行，转入 2000 行"))
            << menu.prompts.last().toStdString();
    }
}

TEST(FirstStart, AServerIsTriedAndKeptWithoutItsPassword) {
    MenuStart menu;
    QStringList boxAfter;
    menu.answer([&](TfirstStartFrm& w) {
        auto* uri = w.findChild<QLineEdit*>("edtUri");
        ASSERT_NE(uri, nullptr);
        const auto typeAndPress = [&](const QString& text) {
            uri->clear();
            uri->setFocus();
            QTest::keyClicks(uri, text);
            QTest::keyClick(uri, Qt::Key_Return); // Return in the box connects
            boxAfter << uri->text();
        };
        typeAndPress("postgresql://desk1:geheim@127.0.0.1:1/velmora");
        typeAndPress("postgresql://desk1@127.0.0.1:1/velmora"); // nothing listens there
        EXPECT_TRUE(w.isVisible());
        press(w, "btnExit");
    });
    EXPECT_EQ(menu.start(), std::nullopt);
    EXPECT_EQ(boxAfter,
              (QStringList{"postgresql://desk1@127.0.0.1:1/velmora", "postgresql://desk1@127.0.0.1:1/velmora"}));
    ASSERT_EQ(menu.prompts.shown.size(), 2u);
    EXPECT_TRUE(menu.prompts.shown[0].text.startsWith("连接 URI 中不能写密码"));
    EXPECT_TRUE(menu.prompts.shown[0].text.contains("~/.pgpass"));
    EXPECT_TRUE(menu.prompts.shown[1].text.startsWith("不能使用数据库服务器 127.0.0.1:1/velmora：\n"))
        << menu.prompts.shown[1].text.toStdString();
    for (const QString& t : menu.prompts.texts())
        EXPECT_FALSE(t.contains("geheim")) << t.toStdString();
    EXPECT_EQ(menu.home.desk.remembered(), DeskChoice());

    if (testing_support::serverUri().isEmpty())
        return; // the server's part needs the test server
    TestDb server(Engine::Postgres);
    menu.answer([&](TfirstStartFrm& w) {
        auto* uri = w.findChild<QLineEdit*>("edtUri");
        uri->setFocus();
        QTest::keyClicks(uri, server.path());
        press(w, "btnServer");
    });
    const std::optional<QString> database = menu.start();
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(*database, server.path());
    EXPECT_EQ(workingFolder(), canonical(menu.home.data()));
    EXPECT_EQ(menu.home.desk.remembered(), DeskChoice::server(server.path()));
}

TEST(FirstStart, LeavingMakesAndKeepsNothing) {
    MenuStart menu;
    menu.modals.steps.push_back([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(menu.start(), std::nullopt);
    EXPECT_EQ(QDir(menu.home.data()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_FALSE(QFile::exists(menu.home.desk.settingsFile()));
    EXPECT_TRUE(menu.prompts.shown.empty());
}

TEST(FirstStart, ANewDatabaseNeverReplacesAFileOfItsName) {
    // The remembered file has gone while the data folder holds a ck.mdb of its own.
    MenuStart menu;
    files::schema::createDatabase(menu.home.desk.newDatabase());
    const QByteArray before = digestOf(menu.home.desk.newDatabase());
    ASSERT_TRUE(menu.home.desk.remember(DeskChoice::file(menu.home.dir.filePath("gone.mdb"))));
    menu.answer([](TfirstStartFrm& w) { pressAndLeave(w, "btnNew"); });
    EXPECT_EQ(menu.start(), std::nullopt);
    ASSERT_EQ(menu.prompts.shown.size(), 2u);
    EXPECT_TRUE(menu.prompts.shown[0].text.startsWith("上次选用的数据库文件"));
    EXPECT_TRUE(menu.prompts.shown[1].text.startsWith("没有新建数据库："));
    EXPECT_EQ(digestOf(menu.home.desk.newDatabase()), before);
}
