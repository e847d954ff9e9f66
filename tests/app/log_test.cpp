// The log: what goes to standard error goes to the file as well, the file
// does not grow without bound, and no password reaches either.
#include "app/log.h"
#include "db/errors.h"
#include "support/scripted.h"
#include "ui/guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Standard error sent to a file while the object lives.
class CapturedStderr {
public:
    explicit CapturedStderr(const QString& path) {
        std::fflush(stderr);
        saved_ = dup(2);
        FILE* f = std::fopen(QFile::encodeName(path).constData(), "w");
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    ~CapturedStderr() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

private:
    int saved_ = -1;
};

// The log started into a file of a temporary folder, stopped at the end.
class Logging {
public:
    explicit Logging(const QString& file, qint64 limit = app::log::kLimit) { app::log::start(file, limit); }
    ~Logging() { app::log::stop(); }
};

} // namespace

TEST(Log, AnEngineErrorGoesToTheFileAndStandardErrorWithItsStatementAndNoPassword) {
    QTemporaryDir dir;
    const QString file = dir.filePath("state/velmora/velmora.log"); // the folders made by the log
    {
        const CapturedStderr err(dir.filePath("stderr.txt"));
        const Logging log(file);
        testing_support::ScriptedPrompter prompts;
        ui::reportError(db::DbError("数据库操作失败", "UPDATE hwgl SET remark = ? WHERE hwid = ?",
                                    db::DbErrorKind::Other, "database is locked"));
        qWarning("cannot reach postgresql://desk1:S3cr3t@server/velmora?sslmode=require&password=An0ther");
        qWarning("connection host=server password='Thi rd' dbname=velmora");
    }
    const QString logged = readAll(file);
    EXPECT_EQ(logged, readAll(dir.filePath("stderr.txt")));
    const QStringList lines = logged.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << logged.toStdString();
    EXPECT_TRUE(lines[0].contains("警告：database error: 数据库操作失败 engine: database is locked in: UPDATE hwgl SET "
                                  "remark = ? WHERE hwid = ?"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("postgresql://desk1@server/velmora?sslmode=require&password=***"))
        << lines[1].toStdString();
    for (const char* secret : {"S3cr3t", "An0ther", "Thi rd"})
        EXPECT_FALSE(logged.contains(secret)) << secret << " in:\n" << logged.toStdString();
    // Each line: time, program and process, level.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d velmora\\[%1\\] 警告：")
                                       .arg(QCoreApplication::applicationPid()))
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
}

TEST(Log, APastItsSizeBecomesTheOneOldFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("velmora.log");
    const qint64 limit = 4000;
    {
        const CapturedStderr err(dir.filePath("stderr.txt"));
        const Logging log(file, limit);
        for (int i = 1; i <= 300; ++i)
            qWarning("line %d of the log, long enough to fill a small file quickly", i);
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"velmora.log*"}, QDir::Files, QDir::Name),
              (QStringList{"velmora.log", "velmora.log.1"}));
    const QString now = readAll(file), old = readAll(file + ".1");
    EXPECT_LE(now.toUtf8().size(), limit + 200);
    EXPECT_GE(old.toUtf8().size(), limit);
    EXPECT_LE(old.toUtf8().size(), limit + 200);
    EXPECT_TRUE(now.endsWith("line 300 of the log, long enough to fill a small file quickly\n"));
    EXPECT_FALSE((old + now).contains("line 1 of")); // the oldest lines are gone
    // The lines run on from the old file into the new one.
    const QString lastOld = old.split('\n', Qt::SkipEmptyParts).last();
    const QString firstNew = now.split('\n', Qt::SkipEmptyParts).first();
    const QRegularExpression number("line (\\d+) of");
    EXPECT_EQ(number.match(lastOld).captured(1).toInt() + 1, number.match(firstNew).captured(1).toInt());

    // A file left past its size by the last run is set aside at the next start.
    QFile big(file);
    ASSERT_TRUE(big.open(QIODevice::Append));
    big.write(QByteArray(limit, 'x'));
    big.close();
    {
        const CapturedStderr err(dir.filePath("stderr.txt"));
        const Logging log(file, limit);
        qWarning("the next start");
    }
    EXPECT_TRUE(readAll(file).endsWith("the next start\n"));
    EXPECT_LT(readAll(file).toUtf8().size(), 200);

    // Another start of the program on the same account set the file aside:
    // the lines go on into the new file, not into the old one.
    {
        const CapturedStderr err(dir.filePath("stderr.txt"));
        const Logging log(file, limit);
        qWarning("before");
        QFile::remove(file + ".1");
        ASSERT_TRUE(QFile::rename(file, file + ".1"));
        qWarning("after");
    }
    EXPECT_TRUE(readAll(file + ".1").endsWith("before\n"));
    EXPECT_TRUE(readAll(file).endsWith("after\n"));
    EXPECT_FALSE(readAll(file + ".1").contains("after"));
}

TEST(Log, TheFileIsInTheUsersStateFolder) {
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    const struct {
        const char* state; // nullptr: unset
        QString file;
    } cases[] = {
        {"/srv/state", "/srv/state/velmora/velmora.log"},
        {nullptr, QDir::homePath() + "/.local/state/velmora/velmora.log"},
        {"", QDir::homePath() + "/.local/state/velmora/velmora.log"},
        {"relative/state", QDir::homePath() + "/.local/state/velmora/velmora.log"}, // not absolute: ignored
    };
    for (const auto& c : cases) {
        if (c.state)
            qputenv("XDG_STATE_HOME", c.state);
        else
            qunsetenv("XDG_STATE_HOME");
        EXPECT_EQ(app::log::defaultFile(), c.file) << (c.state ? c.state : "(unset)");
    }
    if (before.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", before);
}
