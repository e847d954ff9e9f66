/*
 * Checks how start-up arguments and an environment value become the database name and flags, that
 * the help and version texts mention the options, and that the icon and pictures load from the
 * program's Qt resources.
 */
#include "app/startup.h"
#include "support/testdb.h"

#include <QFile>
#include <QIcon>

#include <gtest/gtest.h>

TEST(StartOptions, TheDatabaseComesFromTheArgumentThenTheEnvironmentThenTheFile) {
    struct Case {
        QStringList args;
        QString environment;
        QString database;
        bool error;
        bool named = false;    // the database was named, not the working folder's ck.mdb
        bool userData = false; // started as the menu entry starts it
    } cases[] = {
        {{}, "", "ck.mdb", false},
        {{}, "postgresql://desk1@server/velmora", "postgresql://desk1@server/velmora", false, true},
        {{"--database", "postgres://s/v"}, "postgresql://other/x", "postgres://s/v", false, true},
        {{"--database=/srv/ck.mdb"}, "", "/srv/ck.mdb", false, true},
        {{"--user-data"}, "", "ck.mdb", false, false, true},
        {{"--user-data", "--database", "x.mdb"}, "", "x.mdb", false, true, true},
        {{"--database"}, "", "", true},
        {{"--colour"}, "", "", true},
        {{"--user-data=yes"}, "", "", true},
    };
    // The argument wins over the environment value, and the environment value wins over ck.mdb in
    // the working folder. named is set only when a database was given, and --user-data takes no
    // value.
    for (const Case& c : cases) {
        const app::StartOptions o = app::parseStart(c.args, c.environment);
        EXPECT_EQ(!o.error.isEmpty(), c.error) << c.args.join(' ').toStdString();
        // Fields are checked only when parsing succeeded, since an error case need not fill them.
        if (!c.error) {
            EXPECT_EQ(o.database, c.database);
            EXPECT_EQ(o.named, c.named) << c.args.join(' ').toStdString();
            EXPECT_EQ(o.userData, c.userData) << c.args.join(' ').toStdString();
        }
    }
    EXPECT_TRUE(app::helpText().contains("--database"));
    EXPECT_TRUE(app::helpText().contains("VELMORA_DATABASE"));
    EXPECT_TRUE(app::helpText().contains("--user-data"));
    EXPECT_TRUE(app::versionText().contains("postgresql://"));
}

TEST(StartOptions, TheIconAndPicturesAreInsideTheProgram) {
    // Compiled in: found wherever the program runs from, build folder or installed.
    EXPECT_FALSE(QIcon(":/assets/velmora.png").isNull());
    // A path starting with :/ names a Qt resource, so no file on disk can satisfy these checks.
    EXPECT_TRUE(QFile::exists(":/assets/main.jpg"));
    EXPECT_TRUE(QFile::exists(":/assets/login.png"));
}
