// Started on the old system's Access file, the program offers to convert it.
#include "app/dmCk.h"
#include "app/mainFrm.h"
#include "core/commands.h"
#include "files/schema.h"
#include "support/scripted.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <random>

using testing_support::ScriptedModals;
using testing_support::ScriptedPrompter;

namespace {

// The fixture folder comes from a compile-time macro.
QString fixture(const QString& name) { return QStringLiteral(VELMORA_ACCESS_FIXTURES "/") + name; }

// Skips any test that needs the Access files when the small fixture is absent.
#define NEED_FIXTURES()                                                                                                \
    if (!QFile::exists(fixture("ck-small.mdb")))                                                                       \
    GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES

// An unreadable file gives an empty QByteArray.
QByteArray digestOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// A working folder holding an old file as ck.mdb.
struct Desk {
    // The folder and everything written into it go away with the Desk.
    QTemporaryDir dir;
    // The tests set its answers and offers, and read what was shown and offered.
    ScriptedPrompter prompts;
    QString path(const QString& name) const { return dir.filePath(name); }
    explicit Desk(const QString& old) {
        // The copy is made writable for its owner, as a fixture may be read-only and the
        // conversion renames and reads the file.
        QFile::copy(fixture(old), path("ck.mdb"));
        QFile::setPermissions(path("ck.mdb"), QFile::ReadOwner | QFile::WriteOwner);
    }
    // Only files are listed, sorted by name, so lists taken before and after compare in order.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

// Runs `step` with the progress window as soon as it is shown.
void whenProgressShows(const std::function<void(QProgressDialog&)>& step) {
    // A zero-delay timer fires the next time events are processed, which happens while the
    // conversion runs its progress window; if no progress window is visible then, `step` never
    // runs.
    QTimer::singleShot(0, [step] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
                step(*d);
    });
}

} // namespace

// The answer of OK comes from the prompter's default.
TEST(AccessAtStartUp, OnOkTheOldFileIsKeptAsItWasAndTheLoginRunsOnTheNewFile) {
    NEED_FIXTURES();
    Desk desk("ck-small.mdb");
    QString label;
    // Captures the progress window's object name and label as they were shown.
    whenProgressShows([&](QProgressDialog& d) { label = d.objectName() + " " + d.labelText(); });
    // Building the data module runs the whole start-up: the question, the conversion and the
    // report.
    TdmCk data(desk.path("ck.mdb"));

    EXPECT_EQ(label, "dlgAccessProgress 正在转换 ck.mdb，请稍候……");
    // Exactly two prompts: the question, then the report with the row counts.
    ASSERT_EQ(desk.prompts.shown.size(), 2u) << desk.prompts.texts().join('\n').toStdString();
    EXPECT_EQ(desk.prompts.shown[0].kind, ScriptedPrompter::Kind::Confirm);
    EXPECT_EQ(desk.prompts.shown[0].text, "ck.mdb 是旧系统的 Access 数据库文件。\n现在把它转换为新的数据库吗？\n"
                                          "旧文件将改名为 ck-access.mdb 保留，内容不会改动。");
    EXPECT_EQ(desk.prompts.shown[1].text,
              "已把 ck.mdb 转换为新的数据库。\n旧文件保留为 ck-access.mdb，内容没有改动。\n\n"
              "货物 2000 条，进货单位 3 条，货物类别 4 条，产品型号 6 条，经销商及卖场 4 条，卖场销售 50 条，"
              "操作员 10 条，地区 5 条。");
    // The old file is kept byte for byte under its new name.
    EXPECT_EQ(digestOf(desk.path("ck-access.mdb")), digestOf(fixture("ck-small.mdb")));
    ASSERT_TRUE(data.isOpen());
    EXPECT_EQ(data.adocnCk().scalar("select count(*) from hwgl").toInt(), 2000);

    // The old file's administrator logs in with the password it had there.
    ScriptedModals modals;
    // Fills the login dialog with the old administrator's name and password and presses OK.
    modals.steps.push_back([](QDialog& d) {
        d.findChild<QLineEdit*>("edtName")->setText("admin");
        d.findChild<QLineEdit*>("edtPass")->setText("admin");
        d.findChild<QPushButton*>("btnOk")->click();
    });
    // Every command's action enabled means the converted administrator holds every right.
    TmainFrm frm(data.adocnCk(), {});
    frm.show();
    frm.FormShow();
    EXPECT_TRUE(frm.isVisible());
    for (const auto& command : core::commands())
        EXPECT_TRUE(frm.action(command.name())->isEnabled()) << command.item;

    // The next start opens the new file without a question.
    desk.prompts.clear();
    // A second start in the same folder finds the new file and asks nothing.
    TdmCk again(desk.path("ck.mdb"));
    EXPECT_TRUE(again.isOpen());
    EXPECT_TRUE(desk.prompts.shown.empty());
}

// Each case ends on a refusal, so nothing is opened and the folder stays as it was.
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
                 // The progress window's first push button is clicked.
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
    // Each case gets a fresh folder; the file list before and the old file's digest must be
    // unchanged afterwards.
    for (const Case& c : cases) {
        Desk desk(c.old);
        c.prepare(desk);
        const QStringList before = desk.files();
        const QByteArray old = digestOf(desk.path("ck.mdb"));
        TdmCk data(desk.path("ck.mdb"));
        ASSERT_EQ(desk.prompts.shown.size(), 2u) << c.what;
        // startsWith, since the report may go on after the expected text.
        EXPECT_TRUE(desk.prompts.shown[1].text.startsWith(c.says)) << c.what << "\n"
                                                                   << desk.prompts.shown[1].text.toStdString();
        EXPECT_EQ(desk.files(), before) << c.what;
        EXPECT_EQ(digestOf(desk.path("ck.mdb")), old) << c.what;
        EXPECT_FALSE(data.isOpen()) << c.what;
        // Every window then says what to do.
        try {
            // The unopened module still answers any statement, by throwing the conversion hint.
            data.adocnCk().exec("select * from operator");
            ADD_FAILURE() << c.what << ": a statement ran";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.text(), "ck.mdb 是旧系统的 Access 数据库文件，需要先转换：velmora-newdb --import-access ck.mdb "
                                "新文件.mdb")
                << c.what;
        }
    }
}

namespace {

// The page size that the damage helpers step through the file by.
constexpr int kPage = 4096;
constexpr int kUnitsDefinition = 0x18; // the units table's definition page

// ck-small.mdb with one kind of damage, written as the desk's ck.mdb.
void damage(Desk& desk, const std::function<void(QByteArray&)>& change) {
    // The file is read whole, changed in memory and written back.
    QFile f(desk.path("ck.mdb"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    change(bytes);
    // Truncating first means the file ends exactly where the changed bytes end.
    f.resize(0);
    f.seek(0);
    f.write(bytes);
}

// The fourth data page of the units, zeroed: 64 units cannot be read.
void zeroUnitsPage(QByteArray& f) {
    // A page whose first byte is 1 and whose four bytes at offset 4, read in native order, equal
    // kUnitsDefinition is counted; the fourth such page is zeroed.
    int seen = 0;
    for (int p = 0; p < f.size() / kPage; ++p) {
        quint32 owner = 0;
        std::memcpy(&owner, f.constData() + p * kPage + 4, 4);
        if (f[p * kPage] == 1 && owner == kUnitsDefinition && ++seen == 4) {
            std::fill(f.begin() + p * kPage, f.begin() + (p + 1) * kPage, '\0');
            return;
        }
    }
}

// The files of a folder but the log files an open database keeps beside it.
QStringList withoutLogs(QStringList files) {
    // The -wal and -shm files appear beside an open database and differ between runs.
    files.removeIf([](const QString& f) { return f.endsWith("-wal") || f.endsWith("-shm"); });
    return files;
}

// The units' page map pointer changed: libmdb crashes reading the units.
void breakUnitsMap(QByteArray& f) {
    // One byte of the units' definition page is XORed; the rest of the file is unchanged.
    f[kUnitsDefinition * kPage + 0x37] = char(f[kUnitsDefinition * kPage + 0x37] ^ 0x5a);
}

} // namespace

// Each damage is tried twice: refused with the default answers, then converted after accepting
// 尽量转换.
TEST(AccessAtStartUp, ADamagedOldFileIsRefusedLeftInPlaceAndSalvagedOnlyWhenAsked) {
    NEED_FIXTURES();
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
        QStringList says;
        int units;        // salvaged
        QString salvaged; // the salvage's message, after the first lines
    };
    const Case cases[] = {
        {"a zeroed page",
         zeroUnitsPage,
         {"转换没有完成，ck.mdb 保持原样：\n旧数据库不能原样转换，没有写入任何内容（共 2 处问题）：\n",
          "：这一页已损坏，无法读取\n", "旧文件的表定义记有 2000 行，读出的是 1936 行",
          "按“尽量转换”可以把能读出的行转换过来"},
         1936,
         "能读出的行都已转入，以下没有转入，请对照补录（完整的报告在 "},
        {"a reader that crashes",
         breakUnitsMap,
         {"转换没有完成，ck.mdb 保持原样：\n旧文件 ck.mdb 已损坏，不能完整读取：读到数据表 hwgl（货物）时读取程序",
          "旧文件没有改动，仍是 ", "请找一份损坏以前的旧文件（备份）再转换"},
         2000, // its pages found one by one
         "旧文件中的每一行都读出并转入了"},
    };
    for (const Case& c : cases) {
        // Refused, and left so.
        {
            Desk desk("ck-small.mdb");
            damage(desk, c.change);
            const QByteArray old = digestOf(desk.path("ck.mdb"));
            TdmCk data(desk.path("ck.mdb"));
            ASSERT_EQ(desk.prompts.shown.size(), 2u) << c.what;
            // Each part is searched from where the previous one was found, so the parts must
            // appear in this order; a part not found leaves the position where it was.
            qsizetype at = 0;
            for (const QString& part : c.says) {
                const qsizetype found = desk.prompts.shown[1].text.indexOf(part, at);
                EXPECT_GE(found, 0) << c.what << ": " << part.toStdString()
                                    << "\nin: " << desk.prompts.shown[1].text.toStdString();
                at = std::max(at, found);
            }
            // 尽量转换 is the only extra choice offered.
            EXPECT_EQ(desk.prompts.offered, QStringList{"尽量转换"}) << c.what;
            // A refusal creates nothing beside ck.mdb.
            EXPECT_EQ(desk.files(), QStringList{"ck.mdb"}) << c.what;
            EXPECT_EQ(digestOf(desk.path("ck.mdb")), old) << c.what;
            EXPECT_FALSE(data.isOpen()) << c.what;
        }
        // "尽量转换": what can be read comes over, the report beside it names the rest.
        Desk desk("ck-small.mdb");
        damage(desk, c.change);
        const QByteArray old = digestOf(desk.path("ck.mdb"));
        // Accepting the offer of 尽量转换 starts the salvage.
        desk.prompts.offers = {true};
        TdmCk data(desk.path("ck.mdb"));
        ASSERT_TRUE(data.isOpen()) << c.what << desk.prompts.texts().join('\n').toStdString();
        // The report lies beside the new file, named after it.
        EXPECT_EQ(withoutLogs(desk.files()), (QStringList{"ck-access.mdb", "ck.mdb", "ck.mdb-转换报告.txt"})) << c.what;
        EXPECT_EQ(digestOf(desk.path("ck-access.mdb")), old) << c.what;
        EXPECT_TRUE(desk.prompts.last().startsWith(
            "已把 ck.mdb 转换为新的数据库。\n旧文件保留为 ck-access.mdb，内容没有改动。\n\n" + c.salvaged))
            << c.what << desk.prompts.last().toStdString();
        // The 50 sales rows come over in both cases; only the units table differs, 2000 less the
        // 64 on the zeroed page giving 1936.
        EXPECT_EQ(data.adocnCk().scalar("select count(*) from mcxs").toInt(), 50) << c.what;
        EXPECT_EQ(data.adocnCk().scalar("select count(*) from hwgl").toInt(), c.units) << c.what;
    }
}

// Each case leaves the folder as a stopped conversion would, and the next start must finish it.
TEST(AccessAtStartUp, AConversionCutOffAtAnyStepIsSaidAndOfferedAgainAndItsHalfMadeFileGoes) {
    NEED_FIXTURES();
    struct Case {
        const char* what;
        std::function<void(Desk&)> cut; // the folder as the conversion left it when it was stopped
        QString asks;                   // the next start's question
        QStringList files;              // after it converted
    };
    const QString first = "ck.mdb 是旧系统的 Access 数据库文件。\n现在把它转换为新的数据库吗？\n"
                          "旧文件将改名为 ck-access.mdb 保留，内容不会改动。";
    // Writes the given bytes as a whole file, standing for the half-made files.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    const Case cases[] = {
        {"while the new file was written",
         [&](Desk& d) { write(d.path("ck.mdb.converted.part-999999999"), QByteArray(8192, 'x')); },
         first,
         {"ck-access.mdb", "ck.mdb"}},
        {"the new file complete, not yet in place",
         [&](Desk& d) { write(d.path("ck.mdb.converted"), QByteArray("SQLite format 3\0half", 20)); },
         first,
         {"ck-access.mdb", "ck.mdb"}},
        {"between the two renames",
         [&](Desk& d) {
             // The old file already renamed, with a complete-looking new file not yet moved into
             // place.
             QFile::rename(d.path("ck.mdb"), d.path("ck-access.mdb"));
             write(d.path("ck.mdb.converted"), QByteArray(4096, 'y'));
         },
         "上次把旧系统的 Access 文件转换为 ck.mdb 时没有完成：ck.mdb 不存在。\n旧文件保留为 "
         "ck-access.mdb，内容没有改动。\n"
         "现在重新把 ck-access.mdb 转换为 ck.mdb 吗？",
         {"ck-access.mdb", "ck.mdb"}},
        {"an earlier version's half file under the name",
         [&](Desk& d) {
             // Under ck.mdb lies a file that is not a usable database, which the start sets aside
             // as ck.mdb.unusable.
             QFile::rename(d.path("ck.mdb"), d.path("ck-access.mdb"));
             write(d.path("ck.mdb"), QByteArray(4096, 'z'));
         },
         "上次把旧系统的 Access 文件转换为 ck.mdb 时没有完成：ck.mdb 不是可用的数据库。\n"
         "旧文件保留为 ck-access.mdb，内容没有改动。\n现在重新把 ck-access.mdb 转换为 ck.mdb 吗？",
         {"ck-access.mdb", "ck.mdb", "ck.mdb.unusable"}},
    };
    // Every case must end open with all 2000 units, the leftover files gone or set aside, and the
    // old file intact under its kept name.
    for (const Case& c : cases) {
        Desk desk("ck-small.mdb");
        c.cut(desk);
        TdmCk data(desk.path("ck.mdb"));
        ASSERT_GE(desk.prompts.shown.size(), 2u) << c.what;
        EXPECT_EQ(desk.prompts.shown[0].text, c.asks) << c.what;
        ASSERT_TRUE(data.isOpen()) << c.what << desk.prompts.texts().join('\n').toStdString();
        EXPECT_EQ(data.adocnCk().scalar("select count(*) from hwgl").toInt(), 2000) << c.what;
        EXPECT_EQ(withoutLogs(desk.files()), c.files) << c.what;
        EXPECT_EQ(digestOf(desk.path("ck-access.mdb")), digestOf(fixture("ck-small.mdb"))) << c.what;
    }
    // Declined: nothing changes, and every window says where the old file is.
    Desk desk("ck-small.mdb");
    // The old file already renamed; the retry is declined.
    QFile::rename(desk.path("ck.mdb"), desk.path("ck-access.mdb"));
    desk.prompts.answers = {false};
    TdmCk data(desk.path("ck.mdb"));
    EXPECT_FALSE(data.isOpen());
    EXPECT_EQ(desk.files(), QStringList{"ck-access.mdb"});
    // The path in the message uses the platform's separators.
    EXPECT_EQ(desk.prompts.last(), QString("没有转换，旧文件仍是 %1。以后也可以在命令行中转换：\n"
                                           "velmora-newdb --import-access ck-access.mdb ck.mdb")
                                       .arg(QDir::toNativeSeparators(desk.path("ck-access.mdb"))));
}

// The start-up conversion in the folder $VELMORA_CONVERSION_TO_KILL, answered
// OK: what the next test runs as a process of its own and kills.
TEST(AccessAtStartUp, ConversionRunByTheKillTest) {
    // Runs only when started by the kill test, which sets the folder in the environment.
    const QString folder = qEnvironmentVariable("VELMORA_CONVERSION_TO_KILL");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AConversionKilledAtAnyMomentLeavesTheOldFileOrTheWholeNewOne";
    ScriptedPrompter prompts;
    TdmCk data(folder + "/ck.mdb");
    EXPECT_TRUE(data.isOpen());
}

TEST(AccessAtStartUp, AConversionKilledAtAnyMomentLeavesTheOldFileOrTheWholeNewOne) {
    NEED_FIXTURES();
    const QByteArray intact = digestOf(fixture("ck-small.mdb"));
    QTemporaryDir dir;
    // Starts this test program again, filtered to the helper, on the offscreen platform; a
    // negative killAfter lets it finish, and each run waits at most 60 seconds.
    const auto run = [&](qint64 killAfter) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_CONVERSION_TO_KILL", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AccessAtStartUp.ConversionRunByTheKillTest"});
        EXPECT_TRUE(p.waitForStarted());
        if (killAfter >= 0) {
            QThread::msleep(static_cast<unsigned long>(killAfter));
            p.kill();
        }
        p.waitForFinished(60000);
    };
    // Clears the folder, hidden files included, and lays down a fresh writable copy of the old
    // file.
    const auto fresh = [&] {
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(f));
        QFile::copy(fixture("ck-small.mdb"), dir.filePath("ck.mdb"));
        QFile::setPermissions(dir.filePath("ck.mdb"), QFile::ReadOwner | QFile::WriteOwner);
    };
    // How long a whole conversion takes here, its program's start included, to kill within it.
    fresh();
    QElapsedTimer clock;
    clock.start();
    run(-1);
    // The time of one whole run, measured once, bounds the kill times drawn below.
    const qint64 span = clock.elapsed();
    ASSERT_TRUE(QFile::exists(dir.filePath("ck-access.mdb")));

    // The fixed seed draws the same kill times on every run.
    std::mt19937 random(29);
    QStringList seen;
    for (int n = 0; n < 10; ++n) {
        fresh();
        // The kill time is drawn between a quarter of the span and the whole span: with 2000 ms,
        // between 500 and 2000 ms.
        run(std::uniform_int_distribution<qint64>(span / 4, span)(random));
        // The old file under one of its names, as it was; under ck.mdb nothing or the whole new file.
        const bool moved = QFile::exists(dir.filePath("ck-access.mdb"));
        // Once ck-access.mdb exists, it must be the intact old file; before that, ck.mdb still is.
        EXPECT_EQ(digestOf(dir.filePath(moved ? "ck-access.mdb" : "ck.mdb")), intact) << n;
        if (moved && QFile::exists(dir.filePath("ck.mdb")))
            EXPECT_EQ(files::schema::openDatabase(dir.filePath("ck.mdb"))->scalar("select count(*) from hwgl").toInt(),
                      2000)
                << n;
        // Records where the kill landed: before the rename, between the renames, or done.
        seen << (moved ? (QFile::exists(dir.filePath("ck.mdb")) ? "done" : "between") : "before");
        // The next start ends on the whole new file, with the old one kept.
        {
            ScriptedPrompter prompts;
            // The next start in the same folder must end on a whole new file whatever the kill
            // left.
            TdmCk data(dir.filePath("ck.mdb"));
            ASSERT_TRUE(data.isOpen()) << n << prompts.texts().join('\n').toStdString();
            EXPECT_EQ(data.adocnCk().scalar("select count(*) from hwgl").toInt(), 2000) << n;
        }
        EXPECT_EQ(withoutLogs(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)),
                  (QStringList{"ck-access.mdb", "ck.mdb"}))
            << n;
        EXPECT_EQ(digestOf(dir.filePath("ck-access.mdb")), intact) << n;
    }
    // At least one kill must have landed before the rename; the other outcomes are not required.
    EXPECT_TRUE(seen.contains("before")) << seen.join(' ').toStdString();
}
