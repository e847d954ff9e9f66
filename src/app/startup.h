#pragma once

#include <QString>
#include <QStringList>

namespace app {

// What the command line asks of the program at start-up.
struct StartOptions {
    QString database;      // a file path or a PostgreSQL connection URI
    bool named = false;    // the database was named (--database or VELMORA_DATABASE)
    bool userData = false; // --user-data: work in the user's data folder (the menu entry)
    bool help = false;
    bool version = false;
    QString error; // an unknown option or a missing value, for the user
};

// Reads the arguments (without the program name): --database URI (or PATH),
// else the environment's VELMORA_DATABASE, else ck.mdb in the working directory.
StartOptions parseStart(const QStringList& arguments, const QString& environment);

// The arguments (without the program name) with the options Qt's application
// takes for itself (-platform offscreen, -style fusion, -reverse, ...) left
// out, so that the program's own are read before the application (and with
// it a display) is made.
QStringList ownArguments(const QStringList& arguments);

// A database file named relative to the working folder, as an absolute path,
// so that it names the same file after the program changes its folder; a URI
// and an absolute path as they are.
QString anchored(const QString& database);

// The texts --help and --version print.
QString helpText();
QString versionText();

// What start-up says when the database file is not there: the connection
// failure, then the folder it looked in and the command that makes a new file.
// Empty when the file exists or the database is on a server.
QString missingFileText(const QString& database);

} // namespace app
