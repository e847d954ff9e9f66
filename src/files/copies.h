#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Copies of a database file: one taken while desks work on it, the daily copy
// the program makes at its first start of a day, and a copy put back.
namespace files::copies {

// How many daily copies the backup folder keeps.
constexpr int kDailyCopiesKept = 30;

enum class Phase { Copying, Checking };
// Called now and then while a copy is made: what it does, and while copying
// the pages done and in all (0 and 0 while checking). Returning false stops
// the copy; nothing of it is left behind.
using Progress = std::function<bool(Phase phase, qint64 done, qint64 total)>;

struct Options {
    bool check = true;      // the engine's full check of the copy before it is kept
    bool overwrite = false; // a file of the copy's name may be replaced (never one in use)
    Progress progress;
};

// What a copy holds.
struct Report {
    QString from; // absolute paths
    QString to;
    qint64 bytes = 0;
    bool checked = false;
    std::vector<std::pair<QString, qint64>> rows; // each table with its rows
};

// Copies a database file of this system into the file `copy`, consistently
// while other desks go on working: what was committed when the copy began and
// nothing else, one file that needs nothing beside it. The copy is written
// under another name and takes its own only when complete (and checked).
// Returns nothing when `progress` stopped it. Throws DbError with a sentence
// for the user: a database on a server, a file that is not this system's, a
// copy that exists (unless `overwrite`), a full disk, a damaged database.
std::optional<Report> backup(const QString& database, const QString& copy, const Options& options = {});

// The folder the daily copies go to: "backup" beside the database file.
QString backupFolder(const QString& database);
// The name of a day's copy: the database's name and the date, "ck-2025-03-10.mdb".
QString dailyName(const QString& database, const QDate& day);
// The daily copies in the backup folder, newest first: the files named exactly
// as dailyName names them (a real date), nothing else.
QStringList dailyCopies(const QString& database);

struct Daily {
    QString made;        // the copy made; empty when the day had one already
    QStringList removed; // older daily copies removed
};

// The day's copy into the backup folder (made when missing) unless it has one
// already; then the daily copies beyond the newest `keep` are removed.
Daily daily(const QString& database, const QDate& today, int keep = kDailyCopiesKept, const Progress& progress = {});

struct Restored {
    Report copy;          // the copy put back (as checked), its rows
    QString kept;         // the file it replaced, kept under this name; empty when there was none
    int upgradedFrom = 0; // the copy's version when it was older than the program's, else 0
};

// Puts a copy back in place of a database file: refuses while any desk has the
// file open; checks the copy (the engine's check, this system's mark, a
// version the program can bring up to date, which it then does); keeps the
// file it replaces beside it as "ck-before-restore-YYYYMMDD-HHMMSS.mdb".
// Nothing is changed when it is refused or fails. Returns nothing when
// `progress` stopped it.
std::optional<Restored> restore(const QString& copy, const QString& database, const QDateTime& now,
                                const Progress& progress = {});

// The name the replaced file is kept under.
QString keptName(const QString& database, const QDateTime& when);

// Why a database on a server is not copied here: the sentence names the
// server's own tool (pg_dump, or pg_restore to put a copy back).
QString serverRefusal(bool restoring);

} // namespace files::copies
