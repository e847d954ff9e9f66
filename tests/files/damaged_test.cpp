// A damaged old Access file: every damaged copy of ck-small.mdb, made here
// byte by byte, is refused with a sentence and leaves no target, or comes over
// identical to the intact file; never a crash of the caller, never fewer rows.
// A salvage brings what can be read and reports the rest; an import stopped at
// any moment leaves nothing under the target's name but the whole import.
#include "core/schema.h"
#include "db/connection.h"
#include "files/access.h"
#include "files/accessimport.h"
#include "files/newdb.h"
#include "files/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

QString fixture(const QString& name) { return QStringLiteral(VELMORA_ACCESS_FIXTURES "/") + name; }

#define NEED_FIXTURES()                                                                                                \
    if (!QFile::exists(fixture("ck-small.mdb")))                                                                       \
    GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES

constexpr int kPage = 4096;
// The units table's definition page, as the damage reports name it (its row count at 0x18013).
constexpr int kUnitsDefinition = 0x18;

QByteArray intact() {
    QFile f(fixture("ck-small.mdb"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 int32At(const QByteArray& file, qsizetype at) {
    quint32 v = 0;
    std::memcpy(&v, file.constData() + at, 4);
    return v;
}

// Pages of a kind: definitions (2) or the data pages (1) of the table defined at `owner`.
std::vector<int> pages(const QByteArray& file, char type, int owner = -1) {
    std::vector<int> out;
    for (int p = 0; p < file.size() / kPage; ++p)
        if (file[p * kPage] == type && (owner < 0 || int32At(file, p * kPage + 4) == quint32(owner)))
            out.push_back(p);
    return out;
}

// Every row of every table, each as one text, the tables' rows sorted: two
// imports are identical when these are.
std::map<QString, QStringList> contents(const QString& database) {
    auto c = files::schema::openDatabase(database);
    std::map<QString, QStringList> all;
    for (const core::schema::Table& t : core::schema::tables()) {
        // The kept stock counts come from counting what came over, not from the file.
        if (t.name == QLatin1String("kcsl"))
            continue;
        QStringList rows;
        for (auto st = c->prepare(QString("select * from \"%1\"").arg(t.name)); st->step();) {
            QStringList cells;
            for (int i = 0; i < st->columnCount(); ++i)
                cells << (st->value(i).isNull() ? "\\N" : st->value(i).toString());
            rows << cells.join('\t');
        }
        rows.sort();
        all[t.name] = rows;
    }
    return all;
}

// An import of a damaged file and what came of it.
struct Outcome {
    bool refused = false;
    QString text;         // the refusal's sentence
    QStringList leftOver; // files in the target's folder afterwards
    std::map<QString, QStringList> rows;
};

Outcome importDamaged(const QByteArray& bytes, const QTemporaryDir& dir, int n) {
    const QString old = dir.filePath(QString("old-%1.mdb").arg(n));
    QFile f(old);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    const QString folder = dir.filePath(QString("to-%1").arg(n));
    QDir().mkpath(folder);
    Outcome o;
    try {
        files::access::importAccess(old, folder + "/new.mdb");
        o.rows = contents(folder + "/new.mdb");
    } catch (const db::Error& e) {
        o.refused = true;
        o.text = e.text();
    }
    o.leftOver = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QDir(folder).removeRecursively();
    QFile::remove(old);
    return o;
}

const std::map<QString, QStringList>& intactRows() {
    static const std::map<QString, QStringList> rows = [] {
        QTemporaryDir dir;
        files::access::importAccess(fixture("ck-small.mdb"), dir.filePath("new.mdb"));
        return contents(dir.filePath("new.mdb"));
    }();
    return rows;
}

} // namespace

TEST(DamagedAccessFile, EachKindOfDamageIsRefusedNamingTheTableAndWhereAndLeavesNoTarget) {
    NEED_FIXTURES();
    const QByteArray file = intact();
    const std::vector<int> units = pages(file, 1, kUnitsDefinition);
    ASSERT_GT(units.size(), 6u);
    const int zeroed = units[3];
    const int offsets = units[5];
    struct Case {
        QString what;
        std::function<void(QByteArray&)> damage;
        QStringList says; // parts of the sentence, in order
    };
    std::vector<Case> cases = {
        {"the catalog's definition at 0x37",
         [](QByteArray& f) { f[2 * kPage + 0x37] = char(f[2 * kPage + 0x37] ^ 0xff); },
         {"旧文件 old-0.mdb 已损坏，不能完整读取：读到数据表目录时读取程序", "而终止。旧文件没有改动，仍是 ",
          "请找一份损坏以前的旧文件（备份）再转换。"}},
        {"the units' definition at 0x37",
         [](QByteArray& f) { f[kUnitsDefinition * kPage + 0x37] = char(f[kUnitsDefinition * kPage + 0x37] ^ 0x5a); },
         {"已损坏，不能完整读取：读到数据表 hwgl（货物）时读取程序", "旧文件没有改动"}},
        {"the units' row count set to ff at 0x18013",
         [](QByteArray& f) { f[0x18013] = char(0xff); },
         {"数据表 hwgl（货物）：旧文件的表定义记有 4278192080 行，读出的是 2000 行"}},
        {"cut after 44 of its 124 pages",
         [](QByteArray& f) { f.truncate(44 * kPage); },
         {"数据表 hwgl（货物）：旧文件的表定义记有 2000 行，读出的是 0 行",
          "数据表 area（地区）：旧文件的表定义记有 5 行，读出的是 0 行"}},
        {"a units' data page zeroed",
         [=](QByteArray& f) { std::fill(f.begin() + zeroed * kPage, f.begin() + (zeroed + 1) * kPage, '\0'); },
         {QString("数据表 hwgl（货物），第 %1 页：这一页已损坏，无法读取").arg(zeroed),
          "数据表 hwgl（货物）：旧文件的表定义记有 2000 行，读出的是 1936 行"}},
        {"one byte of a row offset",
         [=](QByteArray& f) { f[offsets * kPage + 14 + 2 * 3] = char(f[offsets * kPage + 14 + 2 * 3] ^ 0x10); },
         {QString("数据表 hwgl（货物），第 %1 页第 4 行：这一行已损坏，无法读取").arg(offsets),
          "数据表 hwgl（货物）：旧文件的表定义记有 2000 行，读出的是 1999 行"}},
    };
    // Every table's definition at 0x37, where libmdb reads the table's page map from.
    for (const int p : pages(file, 2))
        cases.push_back({QString("definition page %1 at 0x37").arg(p),
                         [p](QByteArray& f) { f[p * kPage + 0x37] = char(f[p * kPage + 0x37] ^ 0xff); },
                         {}});
    QTemporaryDir dir;
    for (const Case& c : cases) {
        QByteArray damaged = file;
        c.damage(damaged);
        const Outcome o = importDamaged(damaged, dir, 0);
        if (o.refused)
            EXPECT_TRUE(o.leftOver.isEmpty()) << c.what.toStdString() << ": " << o.leftOver.join(' ').toStdString();
        if (c.says.isEmpty()) {
            // Only some of these pages are a table's: the others change nothing.
            EXPECT_TRUE(o.refused || o.rows == intactRows()) << c.what.toStdString();
            continue;
        }
        ASSERT_TRUE(o.refused) << c.what.toStdString();
        qsizetype at = 0;
        for (const QString& part : c.says) {
            const qsizetype found = o.text.indexOf(part, at);
            EXPECT_GE(found, 0) << c.what.toStdString() << "\nwant: " << part.toStdString()
                                << "\n in: " << o.text.toStdString();
            at = std::max<qsizetype>(found, at);
        }
    }
}

TEST(DamagedAccessFile, ASeededRunOfMutationsIsRefusedOrIdentical) {
    NEED_FIXTURES();
    const QByteArray file = intact();
    const int count = static_cast<int>(file.size() / kPage);
    const std::vector<int> definitions = pages(file, 2);
    std::vector<int> data = pages(file, 1);
    std::mt19937 random(20261213);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    QTemporaryDir dir;
    int refused = 0, identical = 0;
    // The damage a file suffers that its structure shows: a cut, a page of
    // zeros, a byte of a definition's head or of a data page's head and row
    // offsets. (A changed byte inside a stored value no reader can tell: the
    // format has no checksums.)
    for (int n = 0; n < 240; ++n) {
        QByteArray damaged = file;
        QString what;
        switch (pick(4)) {
        case 0: {
            const int size = pick(static_cast<int>(file.size()));
            damaged.truncate(size);
            what = QString("cut at %1").arg(size);
            break;
        }
        case 1: {
            const int p = 1 + pick(count - 1);
            std::fill(damaged.begin() + p * kPage, damaged.begin() + (p + 1) * kPage, '\0');
            what = QString("page %1 zeroed").arg(p);
            break;
        }
        case 2: {
            const int at = definitions[pick(static_cast<int>(definitions.size()))] * kPage + pick(0x3f);
            damaged[at] = char(pick(256));
            what = QString("definition byte %1 set to %2").arg(at, 0, 16).arg(int(uchar(damaged[at])), 0, 16);
            break;
        }
        default: {
            const int p = data[pick(static_cast<int>(data.size()))];
            const int rows = uchar(file[p * kPage + 12]) | (uchar(file[p * kPage + 13]) << 8);
            const int at = p * kPage + pick(14 + 2 * rows);
            damaged[at] = char(pick(256));
            what = QString("data page byte %1 set to %2").arg(at, 0, 16).arg(int(uchar(damaged[at])), 0, 16);
        }
        }
        const Outcome o = importDamaged(damaged, dir, n);
        if (o.refused) {
            ++refused;
            EXPECT_FALSE(o.text.isEmpty()) << what.toStdString();
            EXPECT_TRUE(o.leftOver.isEmpty()) << what.toStdString() << ": " << o.leftOver.join(' ').toStdString();
        } else {
            ++identical;
            EXPECT_TRUE(o.rows == intactRows()) << what.toStdString();
        }
    }
    // Both outcomes occur: the run damages what matters as well as what does not.
    EXPECT_GT(refused, 0);
    EXPECT_GT(identical, 0);
}

TEST(DamagedAccessFile, SalvageBringsEveryRowThatCanBeReadAndReportsTheRest) {
    NEED_FIXTURES();
    const QByteArray file = intact();
    const int zeroed = pages(file, 1, kUnitsDefinition)[3];
    struct Case {
        QString what;
        std::function<void(QByteArray&)> damage;
        qint64 units;
        QStringList report;
    };
    const Case cases[] = {
        {"a zeroed page",
         [=](QByteArray& f) { std::fill(f.begin() + zeroed * kPage, f.begin() + (zeroed + 1) * kPage, '\0'); },
         1936,
         {"数据表 hwgl（货物）：表定义记有 2000 行，转入 1936 行\n",
          QString("  没有转入：第 %1 页：这一页已损坏，无法读取\n").arg(zeroed),
          "数据表 jhdw（进货单位）：表定义记有 3 行，转入 3 行\n"}},
        {"a reader that crashes in the units",
         [](QByteArray& f) { f[kUnitsDefinition * kPage + 0x37] = char(f[kUnitsDefinition * kPage + 0x37] ^ 0x5a); },
         2000,
         {"数据表 hwgl（货物）：表定义记有 2000 行，转入 2000 行\n",
          "  按数据页目录读取时读取程序终止（读取程序因信号 11（SIGSEGV）而终止），改为逐页查找这个数据表的数据页\n",
          "数据表 mcxs（卖场销售）：表定义记有 50 行，转入 50 行\n",
          "数据表 area（地区）：表定义记有 5 行，转入 5 行\n"}},
        {"a cut after 44 pages",
         [](QByteArray& f) { f.truncate(44 * kPage); },
         0,
         {"数据表 hwgl（货物）：表定义记有 2000 行，转入 0 行\n",
          "  数据页目录已损坏，改为逐页查找这个数据表的数据页\n  没有转入：旧文件的表定义记有 2000 行，读出的是 0 "
          "行\n"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QByteArray damaged = file;
        c.damage(damaged);
        QFile f(dir.filePath("old.mdb"));
        f.open(QIODevice::WriteOnly);
        f.write(damaged);
        f.close();
        QString out, err;
        const int code =
            files::newdb::run({"--import-access", dir.filePath("old.mdb"), "--salvage", dir.filePath("new.mdb")},
                              {[&](const QString& t) { out += t; }, [&](const QString& t) { err += t; }});
        ASSERT_EQ(code, 0) << c.what.toStdString() << err.toStdString();
        QFile report(dir.filePath("new.mdb-转换报告.txt"));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << c.what.toStdString();
        const QString text = QString::fromUtf8(report.readAll());
        for (const QString& line : c.report) {
            EXPECT_TRUE(text.contains(line))
                << c.what.toStdString() << "\nwant: " << line.toStdString() << "\n in: " << text.toStdString();
            EXPECT_TRUE(out.contains(line)) << c.what.toStdString();
        }
        const auto rows = contents(dir.filePath("new.mdb"));
        // Every row that came over is one of the intact file's, none decoded from damage as if whole.
        for (const auto& [table, lines] : rows) {
            const QStringList& whole = intactRows().at(table);
            for (const QString& line : lines)
                EXPECT_TRUE(std::binary_search(whole.begin(), whole.end(), line))
                    << c.what.toStdString() << " " << table.toStdString() << ": " << line.toStdString();
            if (table != "hwgl" && c.units > 0)
                EXPECT_EQ(lines.size(), whole.size()) << c.what.toStdString() << " " << table.toStdString();
        }
        EXPECT_EQ(rows.at("hwgl").size(), c.units) << c.what.toStdString();
    }
}

TEST(DamagedAccessFile, AnImportKilledAtAnyMomentLeavesNothingOrTheWholeImportUnderTheTargetsName) {
    NEED_FIXTURES();
    QTemporaryDir dir;
    const QString target = dir.filePath("new.mdb");
    // How long a whole import takes here, to kill within it.
    QElapsedTimer clock;
    clock.start();
    QProcess whole;
    whole.start(VELMORA_NEWDB, {"--import-access", fixture("ck-small.mdb"), target});
    ASSERT_TRUE(whole.waitForFinished(60000));
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
    const qint64 span = std::max<qint64>(clock.elapsed(), 20);
    const qint64 units = files::schema::openDatabase(target)->scalar("select count(*) from hwgl").toInt();
    QFile::remove(target);

    std::mt19937 random(7);
    int whole_ = 0, nothing = 0;
    for (int n = 0; n < 12; ++n) {
        QProcess p;
        p.start(VELMORA_NEWDB, {"--import-access", fixture("ck-small.mdb"), target});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(std::uniform_int_distribution<qint64>(0, span)(random));
        p.kill();
        p.waitForFinished();
        if (QFile::exists(target)) {
            ++whole_;
            EXPECT_EQ(files::schema::openDatabase(target)->scalar("select count(*) from hwgl").toInt(), units);
            QFile::remove(target);
        } else {
            ++nothing;
        }
    }
    // A try after them all: what the killed ones left half made is no obstacle, and goes.
    QProcess last;
    last.start(VELMORA_NEWDB, {"--import-access", fixture("ck-small.mdb"), target});
    ASSERT_TRUE(last.waitForFinished(60000));
    EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"new.mdb"});
    EXPECT_GT(nothing, 0);
}
