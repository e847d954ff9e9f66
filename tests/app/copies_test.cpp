#include "app/copies.h"
#include "app/dmCk.h"
#include "app/mainFrm.h"
#include "files/copies.h"
#include "files/schema.h"
#include "support/goods.h"
#include "support/screen.h"
#include "support/scripted.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using testing_support::ScriptedModals;
using testing_support::ScriptedPrompter;
using testing_support::TestDb;

namespace {

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

qint64 unitsIn(const QString& file) { return db::openSqlite(file)->scalar("select count(*) from hwgl").toInt(); }

// The progress window on the screen, as "objectName label"; empty when none is shown.
QString progressShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
            return d->objectName() + " " + d->labelText();
    return {};
}

} // namespace

VELMORA_ON_EACH_ENGINE(Copies);

TEST_P(Copies, TheDailyCopyIsMadeOnceADayOfAFileAndOfNoServer) {
    TestDb t;
    testing_support::addUnit(t.conn(), "XH-1");
    ScriptedPrompter prompts;
    app::dailyCopy(t.conn(), QDate(2025, 3, 10));
    app::dailyCopy(t.conn(), QDate(2025, 3, 10));
    EXPECT_TRUE(prompts.shown.empty()) << prompts.last().toStdString();
    if (t.engine() == testing_support::Engine::Postgres) {
        EXPECT_EQ(QDir(t.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        // The copy on demand names the server's own tool.
        app::backupOnDemand(t.conn(), nullptr, 0);
        EXPECT_EQ(prompts.texts(), QStringList{files::copies::serverRefusal(false)});
        EXPECT_TRUE(prompts.last().contains("pg_dump"));
        return;
    }
    EXPECT_EQ(filesIn(t.dir() + "/backup"), QStringList{"ck-2025-03-10.mdb"});
    EXPECT_EQ(unitsIn(t.dir() + "/backup/ck-2025-03-10.mdb"), 1);
}

TEST(DailyCopy, OfAFileOpenedReadOnlyIsMadeAndOneThatCannotBeMadeIsSaidOnce) {
    TestDb t;
    testing_support::addUnit(t.conn(), "XH-1");
    {
        ScriptedPrompter prompts;
        TdmCk data("file:" + t.path() + "?mode=ro");
        prompts.clear();
        app::dailyCopy(data.adocnCk(), QDate(2025, 3, 10));
        EXPECT_TRUE(prompts.shown.empty()) << prompts.last().toStdString();
        EXPECT_EQ(unitsIn(t.dir() + "/backup/ck-2025-03-10.mdb"), 1);
    }

    // No folder can be made where a file of its name lies.
    TestDb other;
    QFile(other.dir() + "/backup").open(QIODevice::WriteOnly);
    ScriptedPrompter prompts;
    TdmCk data(other.path());
    app::dailyCopy(data.adocnCk(), QDate(2025, 3, 10));
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("今天的自动备份没有完成：不能建立文件夹 %1\n程序照常运行。")
                                               .arg(QDir::toNativeSeparators(other.dir() + "/backup"))});
    EXPECT_EQ(prompts.shown.front().kind, ScriptedPrompter::Kind::Message);
    // The program goes on with its file.
    EXPECT_TRUE(data.isOpen());
    EXPECT_EQ(data.adocnCk().scalar("select count(*) from area").toInt(), 10);
    EXPECT_EQ(filesIn(other.dir()), (QStringList{"backup", "ck.mdb", "ck.mdb-shm", "ck.mdb-wal"}));
}

namespace {

// The main window after the default operator's login, the copy on demand on
// its menu as the program has it (the progress window at once).
struct Desk {
    TestDb db;
    ScriptedPrompter prompts;
    ScriptedModals modals;
    std::unique_ptr<TmainFrm> frm;
    QString folder = db.dir() + "/backup";
    QString progress;

    Desk() {
        app::Openers openers;
        openers.insert("nBackup", [this](QWidget* parent) { app::backupOnDemand(db.conn(), parent, 0); });
        frm = std::make_unique<TmainFrm>(db.conn(), openers);
        modals.steps.push_back([](QDialog& d) {
            d.findChild<QLineEdit*>("edtName")->setText("admin");
            d.findChild<QLineEdit*>("edtPass")->setText("qezmu");
            d.findChild<QPushButton*>("btnOk")->click();
        });
        frm->show();
        frm->FormShow();
    }

    // Chooses 代码维护 › 备份数据库..., answers the file dialog with `answer`,
    // and notes the progress window seen while the copy runs.
    void backUp(std::function<void(QFileDialog&)> answer) {
        progress.clear();
        modals.steps.push_back([this, answer](QDialog& d) {
            auto& dialog = dynamic_cast<QFileDialog&>(d);
            answer(dialog);
            // Runs when the progress window first lets the screens repaint.
            QTimer::singleShot(0, [this] { progress = progressShown(); });
        });
        frm->action("nBackup")->trigger();
        QApplication::processEvents();
    }
};

QLineEdit* nameBox(QFileDialog& d) { return d.findChild<QLineEdit*>("fileNameEdit"); }

} // namespace

TEST(CopyOnDemand, OffersTheBackupFolderAndTheDaysNameCopiesChecksAndSaysWhere) {
    Desk desk;
    testing_support::addUnit(desk.db.conn(), "XH-1", "联想 昭阳 K4e-ITH 杭州仓");
    testing_support::addUnit(desk.db.conn(), "XH-2");
    QAction* item = desk.frm->action("nBackup");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled()); // the default operator holds the right czy
    EXPECT_EQ(item->text(), "备份数据库...");
    EXPECT_EQ(qobject_cast<QMenu*>(item->parent())->objectName(), "N4");

    const QString today = "ck-" + QDate::currentDate().toString("yyyy-MM-dd") + ".mdb";
    QString offered;
    desk.backUp([&](QFileDialog& d) {
        EXPECT_EQ(d.objectName(), "dlgBackupFile");
        EXPECT_EQ(d.windowTitle(), "备份数据库");
        EXPECT_EQ(QDir(d.directory()).absolutePath(), QDir(desk.folder).absolutePath());
        offered = nameBox(d)->text();
        QTest::keyClick(nameBox(d), Qt::Key_Return);
    });
    EXPECT_EQ(offered, today);
    EXPECT_EQ(desk.progress, "dlgBackupProgress 正在备份数据库，请稍候……");
    EXPECT_EQ(progressShown(), QString()); // gone afterwards
    EXPECT_EQ(desk.prompts.texts(), QStringList{QStringLiteral("数据库已备份到 %1\n共 2 件货物，备份已检查无误。")
                                                    .arg(QDir::toNativeSeparators(desk.folder + "/" + today))});
    EXPECT_EQ(unitsIn(desk.folder + "/" + today), 2);

    // The day's copy is there: another name is offered, and a name of the user's own is taken.
    desk.prompts.clear();
    desk.backUp([&](QFileDialog& d) {
        offered = nameBox(d)->text();
        nameBox(d)->selectAll();
        testing_support::keys(nameBox(d), "月底备份 3-31");
        QTest::keyClick(nameBox(d), Qt::Key_Return);
    });
    EXPECT_TRUE(QRegularExpression("^ck-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.mdb$").match(offered).hasMatch())
        << offered.toStdString();
    EXPECT_EQ(desk.prompts.texts(),
              QStringList{QStringLiteral("数据库已备份到 %1\n共 2 件货物，备份已检查无误。")
                              .arg(QDir::toNativeSeparators(desk.folder + "/月底备份 3-31.mdb"))});
    EXPECT_EQ(filesIn(desk.folder), (QStringList{today, "月底备份 3-31.mdb"}));

    // Closed without a choice: nothing.
    desk.prompts.clear();
    desk.backUp([](QFileDialog& d) { QTest::keyClick(nameBox(d), Qt::Key_Escape); });
    EXPECT_TRUE(desk.prompts.shown.empty());
    EXPECT_EQ(filesIn(desk.folder), (QStringList{today, "月底备份 3-31.mdb"}));
}

TEST(CopyOnDemand, StoppedInItsProgressWindowLeavesNothing) {
    Desk desk;
    desk.db.conn().exec("with recursive k(i) as (select 1 union all select i + 1 from k where i < 3000) "
                        "insert into hwgl (hwmc, if_in, remark) select 'XH-1', '入', printf('%0200d', i) from k");
    desk.modals.steps.push_back([](QDialog& d) {
        QTest::keyClick(nameBox(dynamic_cast<QFileDialog&>(d)), Qt::Key_Return);
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible())
                    p->findChild<QPushButton*>()->click();
        });
    });
    desk.frm->action("nBackup")->trigger();
    EXPECT_TRUE(desk.prompts.shown.empty()) << desk.prompts.last().toStdString();
    EXPECT_EQ(filesIn(desk.folder), QStringList());
    EXPECT_EQ(progressShown(), QString());
}

TEST(CopyOnDemand, ACopyThatCannotBeMadeIsReported) {
    Desk desk;
    // Chosen to replace the running file itself.
    desk.backUp([&](QFileDialog& d) {
        d.setOption(QFileDialog::DontConfirmOverwrite); // as if the replacing was confirmed
        d.selectFile(desk.db.path());
        static_cast<QDialog&>(d).accept();
    });
    ASSERT_EQ(desk.prompts.shown.size(), 1u);
    EXPECT_EQ(desk.prompts.shown[0].kind, ScriptedPrompter::Kind::Stop);
    EXPECT_EQ(desk.prompts.last(), QStringLiteral("数据库没有备份：不能把数据库文件 %1 复制到它自己")
                                       .arg(QDir::toNativeSeparators(desk.db.path())));
    EXPECT_EQ(desk.db.conn().scalar("select count(*) from area").toInt(), 10);
}
