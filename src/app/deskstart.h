#pragma once

#include <QString>

// Started from the desk's menu (velmora --user-data): the program works in the
// user's data folder, and where no database is there it asks once which one to
// use and keeps the answer for the next start. These are the rules of it; the
// first start's window is TfirstStartFrm.
namespace app {

// The database the user chose at a first start.
struct DeskChoice {
    enum class Kind { None, File, Server };
    Kind kind = Kind::None;
    QString where; // an absolute file path, or a PostgreSQL URI without a password

    static DeskChoice file(const QString& path);
    static DeskChoice server(const QString& uri) { return {Kind::Server, uri}; }
    bool operator==(const DeskChoice&) const = default;
};

// What a start from the menu does.
struct DeskPlan {
    enum class Step { Open, FirstStart };
    Step step = Step::FirstStart;
    QString database; // Open: the file or URI to open
    QString folder;   // Open: the working folder (a file's own folder, so its copies lie beside it)
    QString notice;   // FirstStart: what to say first (the remembered file has gone), or empty
};

class DeskStart {
public:
    // `dataFolder` is where a new database goes; `settingsFile` keeps the choice.
    DeskStart(QString dataFolder, QString settingsFile);

    // $XDG_DATA_HOME/velmora (~/.local/share/velmora), and the choice in
    // $XDG_CONFIG_HOME/velmora/velmora.conf (~/.config/velmora/velmora.conf).
    static DeskStart forUser();

    const QString& dataFolder() const { return dataFolder_; }
    const QString& settingsFile() const { return settingsFile_; }
    // The database the first start makes or converts into: ck.mdb in the data folder.
    QString newDatabase() const;

    // Makes the data folder when it is missing; why it could not, or empty.
    QString makeDataFolder() const;

    // The remembered choice first, then ck.mdb in the data folder; else the
    // first start, with a word on a remembered file that has gone.
    DeskPlan plan() const;

    DeskChoice remembered() const;
    // Keeps the choice for the next start; false when it cannot be written.
    // A URI that holds a password is never kept (check serverProblem first).
    bool remember(const DeskChoice& choice) const;

    // What keeps a typed URI from being tried, as a sentence for the user
    // (never showing a password): nothing typed, a URI libpq cannot read, a
    // password in it (it would be kept in the settings: it belongs in
    // ~/.pgpass). Empty when it may be tried.
    static QString serverProblem(const QString& uri);

private:
    QString dataFolder_;
    QString settingsFile_;
};

} // namespace app
