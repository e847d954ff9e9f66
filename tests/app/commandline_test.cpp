// The two programs as a shell runs them: on a machine without a display, with
// their output going to a full disk, in the screens' one language.
#include "app/startup.h"
#include "files/newdb.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Finished {
    int code = -1;
    QString out;
    QString err;
};

// A program of the build run with no display at all (no X, no Wayland, no
// platform chosen), its standard output optionally sent to a file.
Finished run(const QString& program, const QStringList& args, const QString& outputFile = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VELMORA_DATABASE"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    if (!outputFile.isEmpty())
        p.setStandardOutputFile(outputFile);
    p.start(program, args);
    Finished r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

const QString kVelmora = QStringLiteral(VELMORA_PROGRAM);
const QString kNewdb = QStringLiteral(VELMORA_NEWDB);

} // namespace

TEST(CommandLine, OptionsAreReadBeforeADisplayIsNeeded) {
    const struct {
        const QString& program;
        QStringList args;
        int code;
        const char* out; // begins the standard output; empty: nothing on it
        const char* err; // in the standard error
    } cases[] = {
        {kVelmora, {"--no-such-option"}, 2, "", "velmora: 未知的选项：--no-such-option\n"},
        {kVelmora, {"ck.mdb"}, 2, "", "velmora: 多余的参数：ck.mdb\n"},
        {kVelmora, {"--database"}, 2, "", "--database 后面缺少数据库"},
        {kVelmora, {"--help", "--colour"}, 2, "", "未知的选项：--colour"},
        {kVelmora, {"--version"}, 0, "Velmora 1.0\n", ""},
        {kVelmora, {"-h"}, 0, "用法：velmora", ""},
        // Qt's own options are Qt's: not refused as unknown.
        {kVelmora, {"-platform", "offscreen", "--style=fusion", "-reverse", "-v"}, 0, "Velmora 1.0\n", ""},
        {kNewdb, {"--version"}, 0, "velmora-newdb 1.0\n", ""},
        {kNewdb, {"--help"}, 0, "用法：velmora-newdb", ""},
        {kNewdb, {"--no-such-option"}, 2, "", "velmora-newdb: 未知的选项：--no-such-option\n"},
    };
    for (const auto& c : cases) {
        const QString what = QFileInfo(c.program).fileName() + ' ' + c.args.join(' ');
        const Finished r = run(c.program, c.args);
        EXPECT_EQ(r.code, c.code) << what.toStdString() << ": " << r.err.toStdString();
        if (*c.out)
            EXPECT_TRUE(r.out.startsWith(QString::fromUtf8(c.out)))
                << what.toStdString() << ": " << r.out.toStdString();
        else
            EXPECT_EQ(r.out, "") << what.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << what.toStdString() << ": " << r.err.toStdString();
        if (c.code == 0) {
            EXPECT_EQ(r.err, "") << what.toStdString();
        }
    }
}

TEST(CommandLine, OutputThatCannotBeWrittenFailsTheRun) {
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const struct {
        const QString& program;
        QStringList args;
    } cases[] = {
        {kVelmora, {"--help"}},
        {kVelmora, {"--version"}},
        {kNewdb, {"--help"}},
        {kNewdb, {"--version"}},
    };
    for (const auto& c : cases) {
        const QString what = QFileInfo(c.program).fileName() + ' ' + c.args.join(' ');
        const Finished r = run(c.program, c.args, "/dev/full");
        EXPECT_EQ(r.code, 1) << what.toStdString();
        EXPECT_TRUE(r.err.contains("不能写出")) << what.toStdString() << ": " << r.err.toStdString();
    }
}

TEST(CommandLine, BothProgramsSpeakChineseOnly) {
    // Latin words are names: of the programs, options, placeholders, engines,
    // the server's tools and files; anything else is English that slipped in.
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z_]{2,}"));
    static const QStringList names = {"velmora",
                                      "Velmora",
                                      "newdb",
                                      "help",
                                      "version",
                                      "database",
                                      "user",
                                      "data",
                                      "upgrade",
                                      "copy",
                                      "backup",
                                      "restore",
                                      "import",
                                      "access",
                                      "mdb",
                                      "URI",
                                      "PostgreSQL",
                                      "postgresql",
                                      "SQLite",
                                      "pg_dump",
                                      "pg_restore",
                                      "Access",
                                      "desk",
                                      "server",
                                      "pgpass",
                                      "PGSERVICE",
                                      "sslmode",
                                      "libpq",
                                      "VELMORA_DATABASE",
                                      "XDG_DATA_HOME",
                                      "local",
                                      "share",
                                      "config",
                                      "conf",
                                      "XDG_STATE_HOME",
                                      "state",
                                      "log",
                                      "salvage",
                                      "check",
                                      "mend",
                                      "txt"};
    const QString texts[] = {files::newdb::usage(), files::newdb::version(), app::helpText(), app::versionText()};
    for (const QString& text : texts) {
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured();
            EXPECT_TRUE(names.contains(w)) << "\"" << w.toStdString() << "\" in:\n" << text.toStdString();
        }
    }
}
