// The login and its password change, what the first start says, and the
// conversion of an old Access file at start-up (also of a damaged one).
#include "app/OpLogin.h"
#include "app/deskstart.h"
#include "app/dmCk.h"
#include "app/firstStart.h"
#include "app/modiPass.h"
#include "app/startup.h"
#include "shots.h"
#include "support/grabbing.h"
#include "support/scripted.h"
#include "support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <gtest/gtest.h>

using testing_support::GrabbingPrompter;
using testing_support::ScriptedModals;
using testing_support::TestDb;

namespace {

QString fixture(const QString& name) { return QStringLiteral(VELMORA_ACCESS_FIXTURES "/") + name; }

// The old file as a desk's working folder holds it, as ck.mdb.
struct OldFile {
    QTemporaryDir dir;
    explicit OldFile(const QString& old) {
        QFile::copy(fixture(old), path());
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    }
    QString path() const { return dir.filePath("ck.mdb"); }
};

// The fourth data page of the units zeroed: 64 units cannot be read.
void zeroUnitsPage(const QString& path) {
    constexpr int kPage = 4096;
    constexpr quint32 kUnitsDefinition = 0x18; // the units table's definition page
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    int seen = 0;
    for (int p = 0; p < bytes.size() / kPage; ++p) {
        quint32 owner = 0;
        std::memcpy(&owner, bytes.constData() + p * kPage + 4, 4);
        if (bytes[p * kPage] == 1 && owner == kUnitsDefinition && ++seen == 4) {
            std::fill(bytes.begin() + p * kPage, bytes.begin() + (p + 1) * kPage, '\0');
            break;
        }
    }
    f.resize(0);
    f.seek(0);
    f.write(bytes);
}

// The working folder as it was before the first start entered the data folder.
struct KeepWorkingFolder {
    QString before = QDir::currentPath();
    ~KeepWorkingFolder() { QDir::setCurrent(before); }
};

void press(QWidget& w, const char* button) {
    auto* b = w.findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST(LoginScreens, Grab) {
    const QString dir = shots::folder();
    TestDb db;
    testing_support::ScriptedPrompter prompts;
    db.conn().exec("insert into operator (op_code, op_name, czy, password) values ('wangm', '王明', '有', '')");
    TOpLoginFrm w(db.conn());
    w.show();
    w.findChild<QLineEdit*>("edtName")->setText("wangm");
    w.findChild<QLineEdit*>("edtPass")->setText("abc12");
    EXPECT_TRUE(w.grab().save(dir + "/login.png"));
    db.conn().exec("update operator set password = ?", {QString()});
    data::DataSet list(db.conn());
    list.setSql("select * from operator");
    list.setTable("operator", "op_id");
    list.open();
    TmodiPassFrm f(list);
    f.show();
    f.edtOne->setText("new12");
    f.edtTwo->setText("new1");
    EXPECT_TRUE(f.grab().save(dir + "/modipass.png"));
}

// What the first start says when a server is tried and a new file made.
TEST(FirstStart, Grab) {
    const QString dir = shots::folder();
    KeepWorkingFolder keep;
    QTemporaryDir home;
    const app::DeskStart desk(home.filePath("data/velmora"), home.filePath("config/velmora/velmora.conf"));
    ASSERT_EQ(app::enterDataFolder(desk), QString());
    GrabbingPrompter prompts(dir);
    prompts.prefix = "first-start";
    ScriptedModals modals;
    modals.steps.push_back([](QDialog& d) {
        auto* uri = d.findChild<QLineEdit*>("edtUri");
        uri->setFocus();
        QTest::keyClicks(uri, "postgresql://desk1:geheim@192.168.1.20/velmora");
        press(d, "btnServer");
        press(d, "btnNew");
    });
    EXPECT_TRUE(app::menuDatabase(desk).has_value());
}

TEST(AccessAtStartUp, Grab) {
    if (!QFile::exists(fixture("ck-small.mdb")))
        GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES;
    const QString dir = shots::folder();
    for (const char* old : {"ck-small.mdb", "foreign.mdb"}) {
        OldFile file(old);
        GrabbingPrompter prompts(dir);
        prompts.prefix = QString("access-%1").arg(QString(old).section('.', 0, 0));
        // The progress window, as soon as it shows.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
                    d->grab().save(dir + "/" + prompts.prefix + "-progress.png");
        });
        TdmCk data(file.path());
    }
    // A damaged file: refused with "尽量转换", then salvaged.
    for (const bool salvage : {false, true}) {
        OldFile file("ck-small.mdb");
        zeroUnitsPage(file.path());
        GrabbingPrompter prompts(dir);
        prompts.prefix = salvage ? "access-damaged-salvaged" : "access-damaged";
        prompts.offered = salvage;
        TdmCk data(file.path());
    }
}
