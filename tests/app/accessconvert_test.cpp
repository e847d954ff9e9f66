// Started on the old system's Access file, the program offers to convert it.
#include "app/dmCk.h"
#include "app/mainFrm.h"
#include "core/commands.h"
#include "support/grabbing.h"
#include "support/scripted.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using testing_support::ScriptedModals;
using testing_support::ScriptedPrompter;

namespace {

QString fixture(const QString& name) { return QStringLiteral(VELMORA_ACCESS_FIXTURES "/") + name; }

#define NEED_FIXTURES()                                                                                                \
    if (!QFile::exists(fixture("ck-small.mdb")))                                                                       \
    GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES

QByteArray digestOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// A working folder holding an old file as ck.mdb.
struct Desk {
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    QString path(const QString& name) const { return dir.filePath(name); }
    explicit Desk(const QString& old) {
        QFile::copy(fixture(old), path("ck.mdb"));
        QFile::setPermissions(path("ck.mdb"), QFile::ReadOwner | QFile::WriteOwner);
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

// Runs `step` with the progress window as soon as it is shown.
void whenProgressShows(const std::function<void(QProgressDialog&)>& step) {
    QTimer::singleShot(0, [step] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
                step(*d);
    });
}

} // namespace

TEST(AccessAtStartUp, OnOkTheOldFileIsKeptAsItWasAndTheLoginRunsOnTheNewFile) {
    NEED_FIXTURES();
    Desk desk("ck-small.mdb");
    QString label;
    whenProgressShows([&](QProgressDialog& d) { label = d.objectName() + " " + d.labelText(); });
    TdmCk data(desk.path("ck.mdb"));

    EXPECT_EQ(label, "dlgAccessProgress 正在转换 ck.mdb，请稍候……");
    ASSERT_EQ(desk.prompts.shown.size(), 2u) << desk.prompts.texts().join('\n').toStdString();
    EXPECT_EQ(desk.prompts.shown[0].kind, ScriptedPrompter::Kind::Confirm);
    EXPECT_EQ(desk.prompts.shown[0].text, "ck.mdb 是旧系统的 Access 数据库文件。\n现在把它转换为新的数据库吗？\n"
                                          "旧文件将改名为 ck-access.mdb 保留，内容不会改动。");
    EXPECT_EQ(desk.prompts.shown[1].text,
              "已把 ck.mdb 转换为新的数据库。\n旧文件保留为 ck-access.mdb，内容没有改动。\n\n"
              "货物 2000 条，进货单位 3 条，货物类别 4 条，产品型号 6 条，经销商及卖场 4 条，卖场销售 50 条，"
              "操作员 10 条，地区 5 条。");
    EXPECT_EQ(digestOf(desk.path("ck-access.mdb")), digestOf(fixture("ck-small.mdb")));
    ASSERT_TRUE(data.isOpen());
    EXPECT_EQ(data.adocnCk().scalar("select count(*) from hwgl").toInt(), 2000);

    // The old file's administrator logs in with the password it had there.
    ScriptedModals modals;
    modals.steps.push_back([](QDialog& d) {
        d.findChild<QLineEdit*>("edtName")->setText("admin");
        d.findChild<QLineEdit*>("edtPass")->setText("admin");
        d.findChild<QPushButton*>("btnOk")->click();
    });
    TmainFrm frm(data.adocnCk(), {});
    frm.show();
    frm.FormShow();
    EXPECT_TRUE(frm.isVisible());
    for (const auto& command : core::commands())
        EXPECT_TRUE(frm.action(command.name())->isEnabled()) << command.item;

    // The next start opens the new file without a question.
    desk.prompts.clear();
    TdmCk again(desk.path("ck.mdb"));
    EXPECT_TRUE(again.isOpen());
    EXPECT_TRUE(desk.prompts.shown.empty());
}

TEST(AccessAtStartUp, OnCancelOrARefusalTheOldFileStaysWhereAndAsItWasAndTheCommandIsNamed) {
    NEED_FIXTURES();
    struct Case {
        const char* what;
        const char* old;
        std::function<void(Desk&)> prepare;
        QString says;
    };
    const Case cases[] = {
        {"cancel", "ck-small.mdb", [](Desk& d) { d.prompts.answers = {false}; },
         "没有转换，ck.mdb 保持原样。\n以后也可以在命令行中转换：\nvelmora-newdb --import-access ck.mdb 新文件.mdb"},
        {"cancel in the progress window", "ck-small.mdb",
         [](Desk&) {
             whenProgressShows([](QProgressDialog& d) {
                 d.findChild<QPushButton*>()->click(); // "取消"
             });
         },
         "转换没有完成，ck.mdb 保持原样：\n转换已取消，没有写入任何内容\n"
         "\n以后也可以在命令行中转换：\nvelmora-newdb --import-access ck.mdb 新文件.mdb"},
        {"another program's file", "foreign.mdb", [](Desk&) {},
         "转换没有完成，ck.mdb 保持原样：\n旧数据库不能原样转换，没有写入任何内容（共 8 处问题）：\n"
         "  数据表 hwgl（货物）：旧文件中没有这个数据表\n"},
        {"a kept file in the way", "ck-small.mdb",
         [](Desk& d) { QFile::copy(fixture("foreign.mdb"), d.path("ck-access.mdb")); },
         "不能转换：ck-access.mdb 已经存在，不会覆盖。ck.mdb 保持原样。\n"
         "以后也可以在命令行中转换：\nvelmora-newdb --import-access ck.mdb 新文件.mdb"},
    };
    for (const Case& c : cases) {
        Desk desk(c.old);
        c.prepare(desk);
        const QStringList before = desk.files();
        const QByteArray old = digestOf(desk.path("ck.mdb"));
        TdmCk data(desk.path("ck.mdb"));
        ASSERT_EQ(desk.prompts.shown.size(), 2u) << c.what;
        EXPECT_TRUE(desk.prompts.shown[1].text.startsWith(c.says)) << c.what << "\n"
                                                                   << desk.prompts.shown[1].text.toStdString();
        EXPECT_EQ(desk.files(), before) << c.what;
        EXPECT_EQ(digestOf(desk.path("ck.mdb")), old) << c.what;
        EXPECT_FALSE(data.isOpen()) << c.what;
        // Every window then says what to do.
        try {
            data.adocnCk().exec("select * from operator");
            ADD_FAILURE() << c.what << ": a statement ran";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.text(), "ck.mdb 是旧系统的 Access 数据库文件，需要先转换：velmora-newdb --import-access ck.mdb "
                                "新文件.mdb")
                << c.what;
        }
    }
}

TEST(AccessAtStartUp, Grab) {
    const QString dir = qEnvironmentVariable("VELMORA_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set VELMORA_SHOTS to a folder to grab the windows";
    NEED_FIXTURES();
    QDir().mkpath(dir);
    for (const char* old : {"ck-small.mdb", "foreign.mdb"}) {
        QTemporaryDir folder;
        QFile::copy(fixture(old), folder.filePath("ck.mdb"));
        testing_support::GrabbingPrompter prompts(dir);
        prompts.prefix = QString("access-%1").arg(QString(old).section('.', 0, 0));
        whenProgressShows([&](QProgressDialog& d) { d.grab().save(dir + "/" + prompts.prefix + "-progress.png"); });
        TdmCk data(folder.filePath("ck.mdb"));
    }
}
