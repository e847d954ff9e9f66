#pragma once

#include "db/errors.h"
#include "db/value.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Reading the old system's Access (Jet 4) file. The only code that knows libmdb
// is behind this header.
namespace files::access {

// What a column of the old file holds, as far as bringing it over cares.
enum class Type {
    Integer, // byte, integer, long integer (autonumber included)
    Text,    // text of at most `width` characters
    Date,    // date/time
    Other,   // anything else (memo, number with decimals, yes/no, ...)
};

struct Column {
    QString name; // as the file spells it
    Type type = Type::Other;
    int width = 0;    // characters, for Text
    QString typeName; // the file's own type as Access names it, for messages
};

struct Table {
    QString name; // as the file spells it
    std::vector<Column> columns;
    qint64 rows = 0;    // rows as the file counts them (for progress only)
    qint64 lastKey = 0; // the last number the table's autonumber gave; 0 when none
    // The column of this name (letter case aside), or -1.
    int column(const QString& name) const;
};

// The rows of an old file, table by table. Bringing a file over reads through
// this, so the same checks and writes run on rows handed over in memory.
class Source {
public:
    virtual ~Source() = default;
    // The user tables of the file.
    virtual const std::vector<Table>& tables() const = 0;
    // Calls `row` for each row of the table in the order the file holds them,
    // with the values of the given columns (indexes into Table::columns) in
    // that order: null, an integer, a text (an empty text is not a null), a
    // date, or for a date no calendar can hold its raw day count (a real).
    // `where` names a row for a report ("第 3 页第 2 行") when it cannot be read.
    virtual void read(const Table& table, const std::vector<int>& columns,
                      const std::function<void(const db::Value* values)>& row,
                      const std::function<void(const QString& where)>& unreadable) = 0;
    // From now on read() finds a table's pages by looking at every page of the
    // file instead of through the table's own page map, for when that map is
    // damaged (salvaging). False when this source cannot.
    virtual bool scanPages(bool on) { return false; }
};

// True when the file starts as an Access database does (Jet or ACE).
bool isAccessFile(const QString& path);

// Opens an Access file for reading; it is never written. The file is read by
// a process of its own (velmora-accessread, see readerProgram), so that a
// crash of the reader on a damaged file ends only that process: reading then
// throws ReaderStopped. Throws db::Error with a Chinese sentence when the file
// is missing, unreadable or no Jet 4 database.
std::unique_ptr<Source> open(const QString& path);

// The same, read in this process: what the reader process runs, and the fuzzing harness.
std::unique_ptr<Source> openHere(const QString& path);

// The reader process died, stopped answering or handed over garbage while a
// table (empty: the table list) was read. Its text says so in Chinese: the old
// file is damaged and cannot be read whole, where reading stopped, that the old
// file is unchanged and where it is, and what to do.
class ReaderStopped : public db::Error {
public:
    ReaderStopped(const QString& file, const QString& table, const QString& how);
    const QString& table() const { return table_; }
    const QString& how() const { return how_; }

private:
    QString table_;
    QString how_;
};

// The reader program open() starts: set here (tests), else $VELMORA_ACCESS_READER,
// else velmora-accessread beside this program (the build), else in
// ../libexec/velmora beside it (installed).
void setReaderProgram(const QString& path);
QString readerProgram();

// The reader process's work: reads the Access file `path` and answers the
// requests that come on `fd` with its rows (see accessread.cpp). Returns its exit code.
int serveReader(const QString& path, int fd);

// libmdb's own reading of every row of every table, every column bound as its
// row fetch gives the values, and nothing else: the mark the speed of bringing
// a file over is held to. Returns the rows read.
qint64 readEveryRow(const QString& path);

// A text as Jet 4 stores it: UTF-16LE, or after the 0xFF 0xFE mark in runs of
// one byte a character and of two bytes a character, each 0x00 switching.
QString decodeText(const unsigned char* bytes, int size);

// A Jet date: days since 1899-12-30, the fraction the time of day; before that
// day the whole part counts back and the fraction still goes forward (-1.25 is
// 1899-12-29 06:00). Rounded to the second. A value beyond any calendar comes
// back as the real it is.
db::Value decodeDate(double days);

} // namespace files::access
