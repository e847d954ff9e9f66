#pragma once

#include "db/errors.h"
#include "files/access.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Bringing the old system's Access file over into a new database of this
// system: every row and key kept, every value as stored, or nothing at all.
namespace files::access {

// Something that keeps the old file from coming over as it is: a table or a
// column that is missing, or a value the new database cannot hold.
struct Problem {
    QString table;  // the table as the new database names it ("hwgl")
    QString row;    // "序号 123", or "第 5 行" in the file's order; empty for a table or column as a whole
    QString column; // empty for a table as a whole
    QString value;  // the value as the report shows it
    QString why;
    // One line of the report, in Chinese.
    QString text() const;
};

// The import stopped before anything was written; text() lists every problem.
class Refused : public db::Error {
public:
    explicit Refused(std::vector<Problem> problems);
    const std::vector<Problem>& problems() const { return problems_; }

private:
    std::vector<Problem> problems_;
};

// The user stopped the import; nothing was written.
class Cancelled : public db::Error {
public:
    Cancelled();
};

// What one table holds after the import; `merged` rows of the file were
// identical in every column to an earlier row of a table without a key of its
// own and came over as that one row.
struct TableCount {
    QString table;
    qint64 rows = 0;
    qint64 merged = 0;
    qint64 declared = 0; // rows as the table's definition in the old file counts them
    // Salvaging: each row, page or count that did not come over, as a line of the report.
    QStringList lost;
    QString stopped; // salvaging: how the reader ended in this table, when it did
    QString note;    // salvaging: how the table's rows were found when its page map failed
};

struct Summary {
    std::vector<TableCount> tables;
    QStringList otherTables; // tables of the file that are not this system's, not brought over
    QString reportFile;      // salvaging: the report written beside the target (empty if it could not be)
    qint64 rows() const;
    qint64 merged() const;
    // Salvaging: per table the rows declared and brought over, and what was not.
    QString report() const;
    // Every row the file declares came over.
    bool whole() const;
};

struct Options {
    // Bring over every row that can be read and leave out the rest, instead of
    // refusing: a row, page or table that cannot be read, a row the new
    // database cannot hold, a count other than declared. The report of what
    // was left out is written beside the target (reportName).
    bool salvage = false;
    // The name the new database will have when the target is a temporary one:
    // the report is named after it (empty: the target).
    QString finalName;
};

// Where a salvaging import writes its report: "TARGET-转换报告.txt" beside a
// file, or for a server's database in the working folder.
QString reportName(const QString& target);

struct Progress {
    // Each table as soon as it is written.
    std::function<void(const TableCount&)> table;
    // Now and then: how far it got of `total` steps (every row counts twice,
    // read and written; the total is the file's own counts' guess until the
    // end); returning false cancels.
    std::function<bool(qint64 done, qint64 total)> step;
};

// Reads every row of the eight tables and writes them into a new database (a
// file path that does not exist yet, or a PostgreSQL URI of a database without
// tables) in one transaction, writing while the rows come. A file is made under
// a temporary name beside the target and given its name only when complete.
// Each table's rows are counted against its definition's count. A refusal
// throws Refused, a reader that died ReaderStopped; either way, and whenever
// the import is stopped, no new file (or, on a server, nothing) is left.
Summary importAccess(Source& source, const QString& target, const Progress& progress = {}, const Options& options = {});
Summary importAccess(const QString& accessFile, const QString& target, const Progress& progress = {},
                     const Options& options = {});

// The name users know a table by ("货物" for hwgl).
QString tableCaption(const QString& table);

} // namespace files::access
