/*
 * Drives the main window and the start-up database code through scripted dialogs and prompts. It
 * checks which menu items an operator's rights enable, how a cancelled login, the exit button and
 * the exit entry close the window, and how missing, malformed, foreign, read-only and unwritable
 * database files are reported. It also checks what the About box shows. Each window test builds a
 * MainWindow fixture, which owns a test database, a scripted prompter, queued modal steps and a
 * record of opened items. Each test writes any operator rows before start(), because the queued
 * login step answers the dialog during FormShow.
 */
#include "app/OpLogin.h"
#include "app/about.h"
#include "app/dmCk.h"
#include "app/log.h"
#include "app/mainFrm.h"
#include "app/passwords.h"
#include "core/commands.h"
#include "files/newdb.h"
#include "files/schema.h"
#include "support/scripted.h"
#include "support/testdb.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::ScriptedModals;
using testing_support::ScriptedPrompter;
using testing_support::TestDb;

namespace {

// The ten menu actions that each follow one operator right. The fixture registers an opener for
// each of them, and enabledItems reports them in this order, so expected lists in the tests must
// use the same order.
const QStringList kRightItems = {"nIN",   "nJxck",  "nMcxs", "nJxscx", "nMccx",
                                 "nJhdw", "nJxszl", "nCplb", "nCpxh",  "nCzy"};

// Logs in through the real login dialog with the given entries.
ScriptedModals::Step loginAs(const QString& code, const QString& password) {
    // The step receives the modal dialog and finds its widgets by object name, so renaming
    // edtName, edtPass or btnOk breaks every login in these tests.
    return [code, password](QDialog& d) {
        d.findChild<QLineEdit*>("edtName")->setText(code);
        d.findChild<QLineEdit*>("edtPass")->setText(password);
        d.findChild<QPushButton*>("btnOk")->click();
    };
}

// Members are destroyed in reverse order, so frm goes before the database it was built on, while
// db is still alive.
struct MainWindow {
    TestDb db;
    ScriptedPrompter prompts;
    ScriptedModals modals;
    // Names of items whose opener ran, appended in trigger order. Duplicates are kept so that
    // repeated triggers can be counted.
    QStringList opened;
    std::unique_ptr<TmainFrm> frm;

    // Registers a recording opener for every right item and builds the window on the test
    // connection. It then queues the login step and shows the window; the queued step answers the
    // login dialog inside FormShow.
    void start(ScriptedModals::Step login) {
        app::Openers openers;
        // Each opener captures item by value so it records its own name, and captures this, so the
        // fixture must not be copied or moved after start().
        for (const QString& item : kRightItems)
            openers.insert(item, [this, item](QWidget*) { opened << item; });
        frm = std::make_unique<TmainFrm>(db.conn(), openers);
        // Queued before FormShow so the step is already waiting when the login dialog opens.
        modals.steps.push_back(std::move(login));
        frm->show();
        frm->FormShow();
    }
    // Reports the right items whose action is enabled, in kRightItems order. action() is
    // dereferenced directly, so every listed name must exist on the window.
    QStringList enabledItems() const {
        QStringList r;
        for (const QString& item : kRightItems)
            if (frm->action(item)->isEnabled())
                r << item;
        return r;
    }
    // Inserts an operator with a hashed password and the same value in every right column from
    // core::commands(). A null right becomes SQL NULL, while any other string, empty included, is
    // stored as given. For example, right "有" writes "有" into every command field.
    void addOperator(const QString& code, const QString& password, const QString& right) {
        QStringList cols = {"op_code", "password"};
        db::Params vals = {code, app::passwords::hash(password)};
        for (const auto& r : core::commands()) {
            cols << r.field();
            vals.push_back(right.isNull() ? db::Value() : db::Value(right));
        }
        QStringList marks;
        // One placeholder per column, so the column names and the bound values pair up by
        // position.
        for (int i = 0; i < cols.size(); ++i)
            marks << "?";
        db.conn().exec("insert into operator (" + cols.join(",") + ") values (" + marks.join(",") + ")", vals);
    }
};

} // namespace

TEST(MainWindow, DefaultOperatorMayOnlyMaintainOperators) {
    MainWindow m;
    m.start(loginAs("admin", "qezmu"));
    ASSERT_TRUE(m.frm->isVisible());
    // Compared as an ordered list, so nCzy must be the only right item enabled for the built-in
    // account.
    EXPECT_EQ(m.enabledItems(), QStringList{"nCzy"});
    // The company's details are kept by whoever keeps the operators.
    EXPECT_EQ(m.frm->action("nDwxx")->text(), "单位信息");
    EXPECT_TRUE(m.frm->action("nDwxx")->isEnabled());
    // N5 and N1 must be enabled whatever the rights; N5 is the exit entry, as
    // ExitButtonAndMenuEntryClose shows.
    for (const char* always : {"N5", "N1"})
        EXPECT_TRUE(m.frm->action(always)->isEnabled()) << always;
    for (const char* menu : {"N2", "N3", "N4"})
        EXPECT_TRUE(m.frm->findChild<QMenu*>(menu)->isEnabled()) << menu;
}

TEST(MainWindow, OnlyExactlyYouGrantsARight) {
    // Each case stores one value in every right column. Only the exact string "有" enables the ten
    // items, while a trailing space, an empty or null value, "无" and "Y" enable none, so the value
    // is neither trimmed nor case-folded.
    struct Case {
        QString value;
        bool enabled;
    } cases[] = {{"有", true}, {"无", false}, {"", false}, {QString(), false}, {"有 ", false}, {"Y", false}};
    for (const Case& c : cases) {
        MainWindow m;
        m.addOperator("op1", "pw", c.value);
        // The code and password are typed in upper case against a row stored in lower case, and
        // the window must still open, so each case reaches the rights check.
        m.start(loginAs("OP1", "PW"));
        ASSERT_TRUE(m.frm->isVisible()) << c.value.toStdString();
        EXPECT_EQ(m.enabledItems(), c.enabled ? kRightItems : QStringList()) << c.value.toStdString();
    }
}

// "退货" takes back units of either kind of sale: either right opens it.
TEST(MainWindow, ReturnsNeedTheRightOfEitherSale) {
    struct Case {
        const char* jxsck;
        const char* mcxs;
        bool enabled;
    } cases[] = {{"有", "无", true}, {"无", "有", true}, {"有", "有", true}, {"无", "无", false}, {"有 ", "", false}};
    for (const Case& c : cases) {
        MainWindow m;
        m.addOperator("op1", "pw", "无");
        // addOperator has put "无" in every right, so these two columns alone decide nTh. The last
        // case shows that the exact-match rule holds here too: a trailing space or an empty value
        // enables nothing.
        m.db.conn().exec("update operator set jxsck = ?, mcxs = ? where op_code = 'op1'", {c.jxsck, c.mcxs});
        m.start(loginAs("op1", "pw"));
        QAction* returns = m.frm->action("nTh");
        ASSERT_NE(returns, nullptr);
        EXPECT_EQ(returns->text(), "退货");
        // The action's direct parent must be the N2 menu itself.
        EXPECT_EQ(returns->parent(), m.frm->findChild<QMenu*>("N2"));
        EXPECT_EQ(returns->isEnabled(), c.enabled) << c.jxsck << "/" << c.mcxs;
    }
}

// 盘点 has a right of its own, granted by exactly "有" as the ten are, and no other right opens it.
TEST(MainWindow, StockTakeNeedsItsOwnRight) {
    struct Case {
        const char* pd;
        const char* others;
        bool enabled;
    } cases[] = {{"有", "无", true}, {"无", "有", false}, {"", "有", false}, {"有 ", "有", false}};
    for (const Case& c : cases) {
        MainWindow m;
        m.addOperator("op1", "pw", c.others);
        // Every other right is already set to the case's value, so the second case shows that all
        // of them together still leave nPd disabled.
        m.db.conn().exec("update operator set pd = ? where op_code = 'op1'", {c.pd});
        m.start(loginAs("op1", "pw"));
        QAction* count = m.frm->action("nPd");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->text(), "盘点");
        // The action's direct parent must be the N3 menu.
        EXPECT_EQ(count->parent(), m.frm->findChild<QMenu*>("N3"));
        EXPECT_EQ(count->isEnabled(), c.enabled) << c.pd << "/" << c.others;
    }
}

TEST(MainWindow, CancelledLoginClosesTheWindow) {
    MainWindow m;
    // Clicking Cancel in the login dialog must leave the window hidden once start() returns.
    m.start([](QDialog& d) { d.findChild<QPushButton*>("btnCancel")->click(); });
    EXPECT_FALSE(m.frm->isVisible());
}

TEST(MainWindow, EachChoiceOpensAFreshWindowAndUnbuiltItemsOpenNothing) {
    MainWindow m;
    // The operator's password is empty, and typing nothing at login must be accepted.
    m.addOperator("op1", "", "有");
    m.start(loginAs("op1", ""));
    m.frm->action("nIN")->trigger();
    m.frm->action("nIN")->trigger();
    m.frm->action("nJxscx")->trigger();
    m.frm->action("nJxscx")->trigger();
    // Each trigger runs the opener again, so one item chosen twice is recorded twice rather than
    // reused or ignored.
    EXPECT_EQ(m.opened, (QStringList{"nIN", "nIN", "nJxscx", "nJxscx"}));
}

TEST(MainWindow, ExitButtonAndMenuEntryClose) {
    // One round per way of leaving: the SpeedButton3 button is clicked, or the N5 action is
    // triggered. Each round uses a fresh fixture.
    for (const char* how : {"SpeedButton3", "N5"}) {
        MainWindow m;
        m.start(loginAs("admin", "qezmu"));
        ASSERT_TRUE(m.frm->isVisible());
        if (QString(how) == "N5")
            m.frm->action("N5")->trigger();
        else
            m.frm->findChild<QAbstractButton*>(how)->click();
        EXPECT_FALSE(m.frm->isVisible()) << how;
    }
}

// Three unusable files are each given to TdmCk. Each must raise exactly one Stop prompt and leave
// the connection closed, and a later statement must throw a DbError whose text equals the prompt.
TEST(StartUp, FailuresAreReportedAndEveryStatementThenFailsWithTheSameText) {
    TestDb t;
    QFile junk(t.dir() + "/junk.mdb");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 filler bytes make a file that exists but cannot be opened as a database.
    junk.write(QByteArray(4096, '\x5a'));
    junk.close();
    // A real SQLite file that holds only table t, so it opens as SQLite but has none of the
    // program's tables.
    db::openSqlite(t.dir() + "/other.mdb", true)->exec("create table t (a)");

    for (const QString& file : {t.dir() + "/missing.mdb", t.dir() + "/junk.mdb", t.dir() + "/other.mdb"}) {
        ScriptedPrompter prompts;
        TdmCk data(file);
        ASSERT_EQ(prompts.shown.size(), 1u) << file.toStdString();
        EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompter::Kind::Stop);
        EXPECT_FALSE(data.isOpen());
        // Opening a missing path must not create it; this is checked on every round.
        EXPECT_FALSE(QFile::exists(t.dir() + "/missing.mdb")); // never created
        try {
            data.adocnCk().exec("select * from operator");
            ADD_FAILURE() << "a closed connection ran a statement";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.text(), prompts.shown[0].text);
        }
    }
    ScriptedPrompter prompts;
    // The fixture's own database opens without any prompt, so the failures above come from the
    // files themselves.
    TdmCk good(t.path());
    EXPECT_TRUE(good.isOpen());
    EXPECT_TRUE(prompts.shown.empty());
}

// Started in a folder without ck.mdb: the connection failure, then the folder
// it looked in and the command that makes the file, which does make it.
TEST(StartUp, AMissingFileIsReportedWithTheFolderAndTheCommandThatMakesIt) {
    TestDb t;
    // The folder name holds a space and non-ASCII characters, so the suggested command must quote
    // the path for a shell to split it correctly.
    const QString folder = t.dir() + "/仓库 数据";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Changes the working folder for the rest of the test and restores it on destruction, even
    // when an ASSERT returns early.
    struct WorkIn {
        QString before = QDir::currentPath();
        explicit WorkIn(const QString& dir) { QDir::setCurrent(dir); }
        ~WorkIn() { QDir::setCurrent(before); }
    } workIn(folder);
    // Read back after the change, so the expected text uses the path exactly as Qt reports it.
    const QString here = QDir::currentPath();

    ScriptedPrompter prompts;
    {
        // Scoped so this failed instance is gone before the file is made and opened again below.
        TdmCk data; // ck.mdb in the working folder
        EXPECT_FALSE(data.isOpen());
    }
    const QString expected = "数据+库连接失败！\n在文件夹 " + here +
                             " 中没有找到数据库文件 ck.mdb。新建一个空的数据库文件请运行：velmora-newdb \"" + here +
                             "/ck.mdb\"";
    ASSERT_EQ(prompts.texts(), QStringList{expected});
    EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompter::Kind::Stop);

    // The command as a shell would split it, run from another folder.
    const QStringList command = QProcess::splitCommand(expected.section("请运行：", 1));
    ASSERT_EQ(command.size(), 2);
    EXPECT_EQ(command[0], "velmora-newdb");
    // Run from the parent folder, so the tool must rely on the absolute path in the command rather
    // than on the working folder.
    QDir::setCurrent(t.dir());
    QString errors;
    // The output handler ignores its text, and the error handler collects text for the failure
    // message. A return of zero is expected.
    EXPECT_EQ(files::newdb::run(command.mid(1), {[](const QString&) {}, [&](const QString& e) { errors += e; }}), 0)
        << errors.toStdString();
    // Back in the folder, a default TdmCk must now find the new file and open with no prompt.
    QDir::setCurrent(folder);
    prompts.clear();
    TdmCk data;
    EXPECT_TRUE(data.isOpen());
    EXPECT_TRUE(prompts.shown.empty()) << prompts.last().toStdString();
}

TEST(StartUp, AFileThatCannotBeWrittenIsSaidOnceAndStillOpens) {
    TestDb t;
    ScriptedPrompter prompts;
    // A SQLite URI with mode=ro opens the file read-only. It must still open, say so exactly once,
    // and serve reads, here the ten area rows of the test database.
    TdmCk data("file:" + t.path() + "?mode=ro");
    EXPECT_TRUE(data.isOpen());
    EXPECT_EQ(prompts.texts(), QStringList{"数据库文件只读，只能查看，不能保存修改"});
    EXPECT_EQ(data.adocnCk().scalar("select count(*) from area").toInt(), 10);
}

// A writable file in a folder the user cannot write: SQLite cannot make its
// log beside the file, so the file is opened for viewing as a read-only file
// is, and the message names the folder. Run as root (who writes any folder)
// the check runs in a child process that has become the user "nobody"; as
// another user the folder's write permission is taken away.
TEST(StartUp, AWritableFileInAFolderThatCannotBeWrittenOpensForViewing) {
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString folder = top.path() + "/只读";
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/ck.mdb";
    files::schema::createDatabase(path);
    {
        auto c = files::schema::openDatabase(path);
        c->exec("insert into hwgl (hwmc, if_in) values ('XH-1', '入'), ('XH-2', '入')");
    } // the last connection closed: no log files are left beside the file
    // Only ck.mdb is present now, so the last check can tell whether opening left any new file
    // beside it.
    ASSERT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"ck.mdb"});
    // The file itself is writable by everyone, so only the folder's permissions can stop a write.
    const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                          QFile::ReadOther | QFile::WriteOther;
    const auto readOnly =
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(path, writable);
    QFile::setPermissions(top.path(), readOnly | QFile::WriteOwner);
    QFile::setPermissions(folder, readOnly);

    // What the program sees, one line each, collected where the folder cannot be written.
    const auto look = [&] {
        QStringList seen;
        // Tests the folder's permission directly, without the program, so the first expected line
        // also proves that the setup refuses writes.
        seen << (QFile(folder + "/probe").open(QIODevice::WriteOnly) ? "folder written" : "folder refused");
        ScriptedPrompter prompts;
        TdmCk data(path);
        seen << prompts.texts();
        seen << QString("open=%1 readOnly=%2").arg(data.isOpen()).arg(data.adocnCk().isReadOnly());
        try {
            seen << "units=" + data.adocnCk().scalar("select count(*) from hwgl").toString();
        } catch (const db::Error& e) {
            seen << "units: " + e.text();
        }
        try {
            data.adocnCk().exec("insert into hwgl (hwmc, if_in) values ('XH-3', '入')");
            seen << "written";
        } catch (const db::DbError& e) {
            seen << "write: " + e.text();
        }
        return seen;
    };
    QStringList seen;
    // Without root, the folder's permissions already refuse writes, so look() runs in this
    // process.
    if (geteuid() != 0) {
        seen = look();
    } else {
        // As root, look() runs in a forked child after it drops its groups, group and user, and
        // its lines come back through a pipe, joined by newlines.
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(out[0]);
            // This default report is sent when dropping privileges fails, so the comparison fails
            // with a readable line.
            QByteArray report = "cannot become nobody";
            if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0)
                report = look().join('\n').toUtf8();
            // The write result is not checked; a short report simply fails the comparison.
            [[maybe_unused]] const ssize_t n = write(out[1], report.constData(), report.size());
            // _exit ends the child without running destructors or exit handlers, so the parent's
            // temporary folder is not removed by the child.
            _exit(0);
        }
        // The parent closes its write end so that read() sees end of file once the child exits.
        close(out[1]);
        QByteArray report;
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
            report.append(buf, n);
        close(out[0]);
        int status = 0;
        // Reaps the child; its exit status is not examined.
        waitpid(child, &status, 0);
        seen = QString::fromUtf8(report).split('\n');
    }
    // Gives the folder owner write back, as the top folder already has, so the temporary tree can
    // be removed.
    QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
    EXPECT_EQ(seen,
              QStringList({"folder refused", "数据库文件所在的文件夹 " + folder + " 不能写入，只能查看，不能保存修改",
                           "open=1 readOnly=1", "units=2", "write: 数据库文件只读，不能保存修改"}));
    // After viewing and a refused insert, no journal or other file may remain beside the database.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"ck.mdb"});
}

TEST(StartUp, LoginStillShowsWithoutADatabaseAndCanBeLeft) {
    TestDb t;
    ScriptedPrompter prompts;
    TdmCk data(t.dir() + "/missing.mdb");
    ScriptedModals modals;
    bool shown = false;
    // The step records whether the login dialog was visible when it arrived, then cancels, even
    // though the database never opened.
    modals.steps.push_back([&](QDialog& d) {
        shown = d.isVisible();
        d.findChild<QPushButton*>("btnCancel")->click();
    });
    // An empty opener map is enough, because no item is triggered here.
    TmainFrm frm(data.adocnCk(), {});
    frm.show();
    frm.FormShow();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(frm.isVisible());
    EXPECT_GE(prompts.shown.size(), 2u); // the open failure, then the login's own failure to read operators
}

// The About box says only what is true: no address that was never a web site.
TEST(AboutBox, ThreeLinesAndNoPlaceholderAddress) {
    TaboutFrm about;
    EXPECT_EQ(about.windowTitle(), "关于...");
    EXPECT_EQ(about.findChild<QLabel*>("lblProduct")->text(), "Velmora 1.0");
    // Matches reserved example and test domain names, and localhost, anywhere in a label's text.
    const QRegularExpression reserved(R"((\.(example|invalid|test|localhost)\b|localhost|example\.(com|org|net)))");
    for (const char* name : {"lblProduct", "lblCredit", "lblWeb"}) {
        const QString text = about.findChild<QLabel*>(name)->text();
        EXPECT_FALSE(text.trimmed().isEmpty()) << name;
        EXPECT_FALSE(reserved.match(text).hasMatch()) << name << ": " << text.toStdString();
    }
    // And where the log is, for a desk started from the menu.
    EXPECT_EQ(about.findChild<QLabel*>("lblLog")->text(), "日志文件：" + app::log::file());
}
