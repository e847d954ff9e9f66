// Bringing the old system's Access file over: the decoding of its texts and
// dates, every row of a real file against the record of what was written to
// it, the rows a new database cannot hold, and the command line.
#include "core/schema.h"
#include "db/dates.h"
#include "db/postgres.h"
#include "files/access.h"
#include "files/accessimport.h"
#include "files/newdb.h"
#include "files/schema.h"
#include "support/testdb.h"
#include "units/stockcounts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using files::access::Type;
using testing_support::Engine;
using testing_support::serverUri;

namespace {

// Joins the name onto the folder that VELMORA_ACCESS_FIXTURES gives at build time; the macro must
// expand to a string literal, because it is pasted next to "/".
QString fixture(const QString& name) { return QStringLiteral(VELMORA_ACCESS_FIXTURES "/") + name; }

// A bare if without braces, so it has to stand as its own statement at the head of a test body. It
// checks only ck-small.mdb, even where a test also reads foreign.mdb or ck-small.tsv.
#define NEED_FIXTURES()                                                                                                \
    if (!QFile::exists(fixture("ck-small.mdb")))                                                                       \
    GTEST_SKIP() << "no Access fixtures at " VELMORA_ACCESS_FIXTURES

// Where an import writes: a new file in a folder of its own, or an empty
// database of its own on the test server (dropped afterwards).
class Target {
public:
    // For the file engine, path is a file in a fresh temporary folder and name_ stays empty. The
    // destructor and holdsAnything rely on that empty name to tell the two kinds of target apart.
    explicit Target(Engine e) {
        if (e == Engine::Sqlite) {
            path = dir_.filePath("new.mdb");
            return;
        }
        // Shared by every Target in the process. Together with the process id it gives each server
        // database its own name, both across processes running at once and across Targets made one
        // after another.
        static int made = 0;
        name_ = QStringLiteral("velmora_import_%1_%2").arg(getpid()).arg(++made);
        auto admin = db::openPostgres(serverUri());
        // A database left by an earlier run that had the same process id is dropped first, so
        // CREATE does not fail on an existing name.
        admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name_));
        admin->exec(QStringLiteral("CREATE DATABASE %1").arg(name_));
        path = serverUri() + "&dbname=" + name_;
    }
    // FORCE ends any connections still open on the database, such as one returned by open() and
    // still held, which would otherwise block the drop.
    ~Target() {
        if (!name_.isEmpty())
            db::openPostgres(serverUri())->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }
    // Both kinds go through the same openDatabase call, so a test reads the result without caring
    // about the engine.
    std::unique_ptr<db::Connection> open() const { return files::schema::openDatabase(path); }
    // True when anything was left: a file, or a table on the server.
    bool holdsAnything() const {
        // Hidden files are counted too, so any leftover in the folder, however it is named, shows
        // up.
        if (name_.isEmpty())
            return !QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty();
        // A freshly created database has no tables in the public schema, so any count above zero
        // means the import wrote something.
        return db::openPostgres(path)
                   ->scalar("select count(*) from information_schema.tables where table_schema = 'public'")
                   .toInt() > 0;
    }
    // The string handed to importAccess: either a file path, or the server URI followed by the
    // dbname parameter.
    QString path;

private:
    // Made for both kinds but used only by the file engine; it is removed when the Target goes.
    QTemporaryDir dir_;
    QString name_;
};

// An old file held in memory: the eight tables in the old layout (no hidden
// keys), rows given by column name, every other column null.
class OldFile : public files::access::Source {
public:
    // Builds the eight tables from core::schema. Text and Date kinds keep their type and every
    // other kind becomes Integer. typeName is the caption that layout problems quote, for example
    // the "类型是文本" line of the type case.
    OldFile() {
        for (const core::schema::Table& t : core::schema::tables()) {
            files::access::Table out;
            out.name = QString::fromLatin1(t.name);
            for (const core::schema::Column& c : t.columns) {
                // The two keys the new schema adds are left out, so the file looks like one
                // written by the old system.
                if (QByteArray(c.name) == "xh_id" || QByteArray(c.name) == "op_id")
                    continue; // this system's own keys
                files::access::Column col;
                col.name = QString::fromLatin1(c.name);
                col.type = c.kind == core::schema::Kind::Text   ? Type::Text
                           : c.kind == core::schema::Kind::Date ? Type::Date
                                                                : Type::Integer;
                col.width = c.width;
                col.typeName = col.type == Type::Text ? "文本" : col.type == Type::Date ? "日期/时间" : "数字(长整型)";
                out.columns.push_back(col);
            }
            tables_.push_back(out);
        }
    }
    const std::vector<files::access::Table>& tables() const override { return tables_; }
    // Rows come back in the order they were added. n counts damaged rows as well, so an unreadable
    // row is named by its 1-based place, and a damaged third row reads "第 3 行". Each row hands
    // over the chosen columns in the order asked for. The pointer is valid only during the
    // callback, because v is local to each pass.
    void read(const files::access::Table& table, const std::vector<int>& columns,
              const std::function<void(const db::Value*)>& row,
              const std::function<void(const QString&)>& unreadable) override {
        int n = 0;
        for (const auto& r : rows_[table.name]) {
            ++n;
            if (!r) {
                unreadable(QStringLiteral("第 %1 行").arg(n));
                continue;
            }
            std::vector<db::Value> v;
            for (int c : columns)
                v.push_back((*r)[c]);
            row(v.data());
        }
    }
    // Throws on an unknown name, so a misspelt table stops the test instead of landing in another
    // table.
    files::access::Table& table(const QString& name) {
        for (auto& t : tables_)
            if (t.name == name)
                return t;
        throw std::runtime_error("no table " + name.toStdString());
    }
    // The row is sized to the table's current columns, and any column not given keeps its default
    // Value. rows is raised to match, so the row count in the table definition agrees with the
    // rows read. Returns *this so that adds can be chained.
    OldFile& add(const QString& name, const std::map<QString, db::Value>& values) {
        files::access::Table& t = table(name);
        std::vector<db::Value> r(t.columns.size());
        for (const auto& [column, v] : values) {
            const int at = t.column(column);
            if (at < 0)
                throw std::runtime_error("no column " + column.toStdString());
            r[at] = v;
        }
        rows_[name].push_back(r);
        ++t.rows;
        return *this;
    }
    // Stored as nullopt, which read turns into an unreadable report. The table's row count is not
    // raised.
    void addDamaged(const QString& name) { rows_[name].push_back(std::nullopt); }
    // Only before the table's rows.
    void addColumn(const QString& name, const QString& column, Type type, const QString& typeName) {
        // Rows already added are sized to the old column count, so reading the new column from
        // them would index past their end; hence the column must be added first. Text columns get
        // a width of 50 and the rest 0.
        table(name).columns.push_back({column, type, type == Type::Text ? 50 : 0, typeName});
    }
    // A table outside the schema, holding a single integer ID column. The two trailing fields are
    // zero.
    void addTable(const QString& name) { tables_.push_back({name, {{"ID", Type::Integer, 0, "数字(长整型)"}}, 0, 0}); }
    void dropTable(const QString& name) {
        std::erase_if(tables_, [&](const files::access::Table& t) { return t.name == name; });
    }
    // Only for a table without rows.
    void dropColumn(const QString& name, const QString& column) {
        // Rows already added would keep their old positions and no longer line up with the
        // columns, hence the rule of no rows.
        auto& cols = table(name).columns;
        cols.erase(cols.begin() + table(name).column(column));
    }

private:
    std::vector<files::access::Table> tables_;
    // Keyed by table name. A nullopt entry marks a damaged row.
    std::map<QString, std::vector<std::optional<std::vector<db::Value>>>> rows_;
};

// Made in UTC, so that no local time zone shifts the text the record is compared against.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A value as the record writes it: \N for null, texts with \\ \t \n \r.
QString recorded(const db::Value& v, core::schema::Kind kind) {
    // Backslashes are doubled before the tab, newline and return escapes are added. Doing it the
    // other way round would double the backslashes of those escapes too. A text "a<tab>b" becomes
    // "a\tb".
    if (v.isNull())
        return QStringLiteral("\\N");
    if (kind == core::schema::Kind::Date)
        return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    if (kind != core::schema::Kind::Text)
        return QString::number(v.toInt());
    QString t = v.toString();
    return t.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r");
}

// The rows of a table in the record's form, sorted; the columns the record names.
QStringList rowsOf(db::Connection& c, const QString& table, const QStringList& columns) {
    // Every name is quoted so it is taken as an identifier, whatever its spelling.
    QStringList quotedCols;
    for (const QString& col : columns)
        quotedCols << '"' + col + '"';
    QStringList out;
    // The kind of each value comes from core::schema, so every column the record names must exist
    // in the schema.
    for (auto st = c.prepare(QString("select %1 from \"%2\"").arg(quotedCols.join(", "), table)); st->step();) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i)
            cells << recorded(st->value(i), core::schema::column(table, columns[i])->kind);
        out << cells.join('\t');
    }
    // Sorting makes the comparison independent of the order the database returns rows in.
    // readRecord sorts the expected lines the same way, so the two lists can be compared line by
    // line.
    out.sort();
    return out;
}

struct Record {
    std::map<QString, QStringList> columns; // table -> columns, as the record orders them
    std::map<QString, QStringList> rows;    // table -> lines, sorted
};

// A "## name" line opens a table's section and a "#cols" line gives its tab-separated column
// names. Every other non-empty line in a section is a row. Lines before the first section are
// ignored, and the empty piece left after a final newline is skipped.
Record readRecord(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    Record r;
    QString table;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith("## "))
            table = line.mid(3);
        else if (line.startsWith("#cols\t"))
            r.columns[table] = line.mid(6).split('\t');
        else if (!table.isEmpty() && !raw.isEmpty())
            r.rows[table] << line;
    }
    for (auto& [t, lines] : r.rows)
        lines.sort();
    return r;
}

// SHA-256 of the file's bytes, taken before and after an import to show that the old file is left
// untouched.
QByteArray digestOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The problems a refused import names, one line each.
QStringList refusalOf(files::access::Source& old, const QString& target) {
    // Only Refused is caught, so any other exception escapes and fails the test. An import that
    // succeeds gives an empty list.
    try {
        files::access::importAccess(old, target);
    } catch (const files::access::Refused& e) {
        QStringList lines;
        for (const auto& p : e.problems())
            lines << p.text();
        return lines;
    }
    return {};
}

} // namespace

// The parameterised AccessImport tests below get their Engine from GetParam() and hand it to
// Target.
VELMORA_ON_EACH_ENGINE(AccessImport);

TEST(AccessText, StoredUtf16AndCompressedRunsDecodeToEveryCharacter) {
    // Each stored byte string is paired with the text it must decode to. The cases include an
    // empty input and inputs that start with the compressed-run marker.
    struct Case {
        QByteArray stored;
        QString text;
    } cases[] = {
        {QByteArray(), ""},
        {QByteArray("a\0b\0", 4), "ab"},
        // An emoji outside the basic plane: a surrogate pair, kept whole.
        {QByteArray("\x3d\xd8\x00\xde\x2d\x4e", 6), QString::fromUtf8("😀中")},
        // Compressed: one byte a character, each 0x00 switching to two bytes and back.
        {QByteArray("\xff\xfe"
                    "Caf\xe9",
                    6),
         QString::fromUtf8("Café")},
        {QByteArray("\xff\xfe"
                    "a\0\x2d\x4e\x87\x65\0b",
                    10),
         QString::fromUtf8("a中文b")},
        {QByteArray("\xff\xfe", 2), ""},
        {QByteArray("\xff\xfe"
                    " x\r\n",
                    6),
         " x\r\n"},
    };
    // decodeText takes unsigned bytes and an int length, hence the casts. A failure prints the
    // input as hex.
    for (const Case& c : cases)
        EXPECT_EQ(files::access::decodeText(reinterpret_cast<const unsigned char*>(c.stored.constData()),
                                            static_cast<int>(c.stored.size())),
                  c.text)
            << c.stored.toHex().toStdString();
}

// Whole days count from 1899-12-30 and the fraction is the time of day. For example, 1.5 is one
// day later, 1899-12-31, plus half a day, 12:00.
TEST(AccessDate, DayCountsDecodeToTheSecondOnBothSidesOfTheZeroDay) {
    struct Case {
        double days;
        const char* text;
    } cases[] = {
        {0, "1899-12-30 00:00:00"},
        {1.5, "1899-12-31 12:00:00"},
        {2, "1900-01-01 00:00:00"},
        // Before the zero day the whole part counts back and the fraction still goes forward.
        {-1.25, "1899-12-29 06:00:00"},
        {-0.5, "1899-12-30 12:00:00"},
        {-657434, "0100-01-01 00:00:00"},
        {38113.60787037037, "2004-05-06 14:35:20"},
        {2958465.9999884259, "9999-12-31 23:59:59"},
        {40000.9999999, "2009-07-07 00:00:00"}, // rounds up into the next day
        {-1.9999999, "1899-12-30 00:00:00"},
    };
    // The date is checked before its text, so a value that is not a date stops this case instead
    // of printing a meaningless string.
    for (const Case& c : cases) {
        const db::Value v = files::access::decodeDate(c.days);
        ASSERT_TRUE(v.ifDateTime()) << c.days;
        EXPECT_EQ(v.ifDateTime()->toString("yyyy-MM-dd HH:mm:ss"), c.text) << c.days;
    }
    // A day count far outside any date is not turned into a date but comes back as the plain
    // number.
    EXPECT_EQ(files::access::decodeDate(1e300), db::Value(1e300));
}

TEST_P(AccessImport, EveryRowOfTheOldFileComesOverAsRecordedAndTheCountersGoOn) {
    NEED_FIXTURES();
    const QString old = fixture("ck-small.mdb");
    const QByteArray before = digestOf(old);
    Target target(GetParam());
    QStringList written;
    files::access::Progress progress;
    // One line per table, in the order the import reports them: the table's name, then the rows it
    // wrote.
    progress.table = [&](const files::access::TableCount& t) { written << QString("%1 %2").arg(t.table).arg(t.rows); };
    const files::access::Summary s = files::access::importAccess(old, target.path, progress);
    EXPECT_EQ(written,
              (QStringList{"hwgl 2000", "jhdw 3", "cktype 4", "hwxh 6", "jxs 4", "mcxs 50", "operator 10", "area 5"}));
    // The sum of the eight counts above: 2000 + 3 + 4 + 6 + 4 + 50 + 10 + 5 = 2082.
    EXPECT_EQ(s.rows(), 2082);
    EXPECT_EQ(s.merged(), 0);
    // The import only reads the old file; its bytes are the same afterwards.
    EXPECT_EQ(digestOf(old), before);

    const Record record = readRecord(fixture("ck-small.tsv"));
    ASSERT_EQ(record.rows.size(), 8u);
    auto c = target.open();
    for (const auto& [table, columns] : record.columns) {
        const QStringList got = rowsOf(*c, table, columns);
        const QStringList& want = record.rows.at(table);
        EXPECT_EQ(got.size(), want.size()) << table.toStdString();
        int shown = 0;
        // At most five mismatching lines are shown per table, so one shifted column does not flood
        // the output. A difference in count is reported separately, above.
        for (qsizetype i = 0; i < std::min(got.size(), want.size()) && shown < 5; ++i)
            if (got[i] != want[i]) {
                ADD_FAILURE() << table.toStdString() << "\n got: " << got[i].toStdString()
                              << "\nwant: " << want[i].toStdString();
                ++shown;
            }
    }
    // The hidden keys count the rows in the file's order; every counter goes on after the file's.
    EXPECT_EQ(c->scalar("select count(*) from hwxh where xh_id between 1 and 6").toInt(), 6);
    EXPECT_EQ(c->scalar("select count(*) from operator where op_id between 1 and 10").toInt(), 10);
    // This table is in the new schema but not among the eight that come over, so it stays empty.
    EXPECT_EQ(c->scalar("select count(*) from dwxx").toInt(), 0); // the old file had no company details
    // The stock counts kept for every unit brought over.
    EXPECT_TRUE(units::stockcounts::check(*c).empty());
    // Each of the 2000 hwgl rows counts once in the stock totals.
    EXPECT_EQ(c->scalar("select sum(zs) from kcsl").toInt(), 2000);
    // The next key comes from each table's own counter, not from its row count. hwgl holds 2000
    // rows, yet its next key is 2021.
    const struct {
        const char* insert;
        qint64 key;
    } next[] = {
        {"insert into hwgl (hwmc) values ('x')", 2021},
        {"insert into mcxs (khxm) values ('x')", 51},
        {"insert into jhdw (dwmc) values ('x')", 4},
        {"insert into cktype (type_name) values ('x')", 5},
        {"insert into jxs (mc) values ('x')", 5},
        {"insert into hwxh (xh) values ('x')", 7},
        {"insert into operator (op_code) values ('x')", 11},
    };
    for (const auto& n : next) {
        c->exec(n.insert);
        EXPECT_EQ(c->lastInsertId(), n.key) << n.insert;
    }
}

TEST_P(AccessImport, ValuesAtTheEdgesKeepTheirExactForm) {
    Target target(GetParam());
    OldFile old;
    const QString emoji = QString::fromUtf8("扫码😀");
    // The 32 Chinese characters plus 3 emoji make 35 characters, although each emoji takes two
    // UTF-16 units. The refusal case further down shows that 36 is refused.
    const QString widest = QString(32, QChar(u'码')) + QString::fromUtf8("😀😀😀"); // 35 characters
    // Every value sits at the edge of what the new columns take: years 100 and 9999, the limits of
    // a 16-bit integer, and a text with a tab, a backslash, a quote, a percent sign, CR LF and
    // leading and trailing spaces.
    old.add("hwgl", {{"hwid", 7},
                     {"txm", widest},
                     {"hwmc", ""},
                     {"rkrq", at(100, 1, 1)},
                     {"ckrq", at(9999, 12, 31, 23, 59, 59)},
                     {"jhid", -32768},
                     {"type_id", 32767},
                     {"remark", QString(" 前后空格\t \\ 'q' 100%\r\n第二行 ")},
                     {"mcid", 32767}});
    // Key 3 is added after key 7 but sorts first when read back by hwid. txm and hwmc are left
    // null on purpose.
    old.add("hwgl", {{"hwid", 3}, {"rkrq", files::access::decodeDate(-1.25)}, {"khmc", emoji}});
    // The file's counter is ahead of its highest key, and the new counter continues from it, so
    // the next key is 501 rather than 8.
    old.table("hwgl").lastKey = 500; // rows past 7 were deleted: their keys are not given again
    // Importing replaces the area rows a new database starts with by the file's own single row.
    old.add("area", {{"area_name", "上海"}});
    files::access::importAccess(old, target.path);

    auto c = target.open();
    auto st =
        c->prepare("select hwid, txm, hwmc, rkrq, ckrq, jhid, type_id, remark, mcid, khmc from hwgl order by hwid");
    ASSERT_TRUE(st->step());
    EXPECT_EQ(st->value(0), db::Value(3));
    EXPECT_EQ(db::dates::toStorage(st->value(3).toDateTime()), "1899-12-29 06:00:00");
    EXPECT_EQ(st->value(9), db::Value(emoji));
    EXPECT_TRUE(st->value(1).isNull());
    EXPECT_TRUE(st->value(2).isNull()); // null stays null ...
    ASSERT_TRUE(st->step());
    EXPECT_EQ(st->value(1), db::Value(widest));
    EXPECT_EQ(st->value(2), db::Value(QString(""))); // ... and an empty text stays empty
    EXPECT_EQ(db::dates::toStorage(st->value(3).toDateTime()), "0100-01-01 00:00:00");
    EXPECT_EQ(db::dates::toStorage(st->value(4).toDateTime()), "9999-12-31 23:59:59");
    EXPECT_EQ(st->value(5), db::Value(-32768));
    EXPECT_EQ(st->value(6), db::Value(32767));
    EXPECT_EQ(st->value(7), db::Value(QString(" 前后空格\t \\ 'q' 100%\r\n第二行 ")));
    EXPECT_EQ(st->value(8), db::Value(32767));
    EXPECT_FALSE(st->step());
    EXPECT_EQ(c->scalar("select count(*) from area").toInt(), 1); // the file's regions, not the usual ten
    c->exec("insert into hwgl (hwmc) values ('x')");
    EXPECT_EQ(c->lastInsertId(), 501);
}

TEST_P(AccessImport, IdenticalRowsOfTablesWithoutAKeyAreMergedAndTheRestKeepTheirOrder) {
    Target target(GetParam());
    OldFile old;
    // Identical means every column letter for letter, an empty text apart from a null.
    old.add("operator", {{"op_code", "001"}, {"op_name", "张伟"}, {"rk", "有"}});
    // Rows 1, 2 and 6 are identical and become one. Row 3 differs by an empty rk, and rows 4 and 5
    // differ by letter case, so six rows become four and two are merged.
    old.add("operator", {{"op_code", "001"}, {"op_name", "张伟"}, {"rk", "有"}});
    old.add("operator", {{"op_code", "001"}, {"op_name", "张伟"}, {"rk", ""}});
    old.add("operator", {{"op_code", "ab"}, {"op_name", "张伟"}, {"rk", "有"}});
    old.add("operator", {{"op_code", "AB"}, {"op_name", "张伟"}, {"rk", "有"}});
    old.add("operator", {{"op_code", "001"}, {"op_name", "张伟"}, {"rk", "有"}});
    old.add("area", {{"area_name", "杭州"}}).add("area", {{"area_name", "杭州"}}).add("area", {{"area_name", "宁波"}});
    old.add("hwxh", {{"xh", "TP-1"}, {"mc", "本"}}).add("hwxh", {{"xh", "TP-1"}, {"mc", "本"}});
    old.add("hwxh", {{"xh", "TP-2"}});
    QStringList lines;
    files::access::Progress progress;
    // Only tables that had merges are recorded. They come in the schema's table order, which puts
    // hwxh before operator and area.
    progress.table = [&](const files::access::TableCount& t) {
        if (t.merged)
            lines << QString("%1 %2 %3").arg(t.table).arg(t.rows).arg(t.merged);
    };
    const files::access::Summary s = files::access::importAccess(old, target.path, progress);
    // The total is 1 + 2 + 1 = 4.
    EXPECT_EQ(lines, (QStringList{"hwxh 2 1", "operator 4 2", "area 2 1"}));
    EXPECT_EQ(s.merged(), 4);

    auto c = target.open();
    QStringList ops;
    for (auto st = c->prepare("select op_id, op_code, rk from operator order by op_id"); st->step();)
        ops << QString("%1 %2 %3")
                   .arg(st->value(0).toString(), st->value(1).toString(),
                        st->value(2).isNull() ? "null" : "'" + st->value(2).toString() + "'");
    // Keys are given in file order of the rows that survive, with no gaps left by merged rows.
    EXPECT_EQ(ops, (QStringList{"1 001 '有'", "2 001 ''", "3 ab '有'", "4 AB '有'"}));
    // The merged duplicate of TP-1 takes no key, so TP-2 gets 2 instead of 3.
    EXPECT_EQ(c->scalar("select xh_id from hwxh where xh = 'TP-2'"), db::Value(2));
}

TEST_P(AccessImport, EveryRowTheNewDatabaseCannotHoldIsNamedAndNothingIsWritten) {
    Target target(GetParam());
    OldFile old;
    // Both values are outside their columns. rkrq is given as a raw day count, which the refusal
    // shows as "日期数值".
    old.add("hwgl", {{"hwid", 1}, {"jhid", 40000}, {"rkrq", 1e12}});
    old.add("hwgl", {{"hwid", 2}, {"txm", QString(36, 'x')}, {"ckrq", at(99, 12, 31, 23, 59, 59)}});
    // A second row with key 2 makes a duplicate; it is reported after all the per-row problems.
    old.add("hwgl", {{"hwid", 2}});
    // This row has no key, so it is named by its place, "第 4 行", and not by "序号".
    old.add("hwgl", {{"hwmc", "TP"}});
    old.addDamaged("hwgl");
    // These differ only by letter case, which the new database counts as the same model, so both
    // rows are named, each pointing to the other.
    old.add("hwxh", {{"xh", "tp-x1"}}).add("hwxh", {{"xh", "TP-X1"}, {"mc", "本"}});
    // A text with an embedded NUL character. The refusal shows it as "\0".
    old.add("jxs", {{"id", 1}, {"type", "dealer"}, {"mc", QString("a") + QChar(0) + "b"}});
    old.add("mcxs", {{"mcid", 1}, {"ts", -40000}});
    const QStringList lines = refusalOf(old, target.path);
    // All problems are gathered before anything is refused, so one run lists every bad row and not
    // just the first.
    EXPECT_EQ(lines,
              (QStringList{
                  "数据表 hwgl（货物），序号 1，列 rkrq（入库日期），值 日期数值 1000000000000：日期超出 0100-01-01 到 "
                  "9999-12-31 的范围",
                  "数据表 hwgl（货物），序号 1，列 jhid（进货商序号），值 40000：超出 -32768 到 32767 的范围",
                  "数据表 hwgl（货物），序号 2，列 txm（条形码），值 “xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx”：超过 35 "
                  "个字符（有 36 "
                  "个）",
                  "数据表 hwgl（货物），序号 2，列 ckrq（出库日期），值 0099-12-31 23:59:59：日期超出 0100-01-01 到 "
                  "9999-12-31 的范围",
                  "数据表 hwgl（货物），第 4 行，列 hwid（序号），值 （空）：序号为空",
                  "数据表 hwgl（货物），第 5 行：这一行已损坏，无法读取",
                  "数据表 hwgl（货物），序号 2，列 hwid（序号），值 2：序号重复",
                  "数据表 hwxh（产品型号），第 1 行，列 xh（型号），值 “tp-x1”：与第 2 行的型号相同（新数据库中型号不分"
                  "字母大小写，不能重复）",
                  "数据表 hwxh（产品型号），第 2 行，列 xh（型号），值 “TP-X1”：与第 1 行的型号相同（新数据库中型号不分"
                  "字母大小写，不能重复）",
                  "数据表 jxs（经销商及卖场），序号 1，列 mc（名称），值 “a\\0b”：含有空字符",
                  "数据表 jxs（经销商及卖场），序号 1，列 type（类型），值 “dealer”：超过 4 个字符（有 6 个）",
                  "数据表 mcxs（卖场销售），序号 1，列 ts（套数），值 -40000：超出 -32768 到 32767 的范围",
              }))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(target.holdsAnything());
}

TEST(AccessLayout, AMissingTableOrColumnAColumnOfAnotherTypeAndAColumnTheNewTableLacksAreNamed) {
    struct Case {
        const char* what;
        std::function<void(OldFile&)> change;
        QStringList lines;
    };
    const Case cases[] = {
        {"table", [](OldFile& f) { f.dropTable("area"); }, {"数据表 area（地区）：旧文件中没有这个数据表"}},
        {"column",
         [](OldFile& f) {
             f.dropColumn("hwgl", "txm");
             f.dropColumn("operator", "czy");
         },
         {"数据表 hwgl（货物），列 txm（条形码）：旧文件中没有这一列",
          "数据表 operator（操作员），列 czy（操作员）：旧文件中没有这一列"}},
        {"type",
         [](OldFile& f) {
             // The type and its caption are changed together, so the message quotes the caption
             // "文本".
             auto& c = f.table("hwgl").columns[f.table("hwgl").column("rkrq")];
             c.type = Type::Text;
             c.typeName = "文本";
         },
         {"数据表 hwgl（货物），列 rkrq（入库日期）：类型是文本，应是日期/时间"}},
        {"extra column with values",
         [](OldFile& f) {
             // Row 1 leaves fax null, row 2 has "0571" and row 3 has an empty text. The message
             // counts 2 rows with a value, so an empty text counts and a null does not. It names
             // row 2, the first row with a value.
             f.addColumn("jxs", "fax", Type::Text, "文本");
             f.add("jxs", {{"id", 1}}).add("jxs", {{"id", 2}, {"fax", "0571"}}).add("jxs", {{"id", 3}, {"fax", ""}});
         },
         {"数据表 jxs（经销商及卖场），序号 2，列 fax，值 “0571”：新数据库没有这一列，而旧文件中有 2 行在这一列有值"}},
    };
    // Each case gets a fresh file and target, so one case's change cannot affect the next.
    for (const Case& c : cases) {
        Target target(Engine::Sqlite);
        OldFile old;
        c.change(old);
        EXPECT_EQ(refusalOf(old, target.path), c.lines) << c.what;
        EXPECT_FALSE(target.holdsAnything()) << c.what;
    }

    // A column the new table lacks that holds nothing, and a table of someone else's: said, not refused.
    Target target(Engine::Sqlite);
    // A column the new table lacks but that is null on every row, and a table outside the schema,
    // pass. The foreign table is only listed in otherTables.
    OldFile old;
    old.addColumn("jxs", "fax", Type::Text, "文本");
    old.add("jxs", {{"id", 1}, {"mc", "华联"}});
    old.addTable("Table1");
    const files::access::Summary s = files::access::importAccess(old, target.path);
    EXPECT_EQ(s.otherTables, QStringList{"Table1"});
    EXPECT_EQ(target.open()->scalar("select mc from jxs where id = 1"), db::Value("华联"));
}

TEST_P(AccessImport, ACancelWhileWritingLeavesNothingBehind) {
    Target target(GetParam());
    OldFile old;
    for (int i = 1; i <= 5000; ++i)
        old.add("hwgl", {{"hwid", i}, {"hwmc", "TP"}});
    files::access::Progress progress;
    QList<qint64> seen;
    // total is 10000 for 5000 rows. step is called every 2000 steps and returns false at 8000, the
    // first report past 7000, and the import then throws Cancelled.
    progress.step = [&](qint64 done, qint64 total) {
        seen << done;
        EXPECT_EQ(total, 10000);
        return done < 7000; // well into the writing
    };
    EXPECT_THROW(files::access::importAccess(old, target.path, progress), files::access::Cancelled);
    EXPECT_EQ(seen, (QList<qint64>{0, 2000, 4000, 6000, 8000}));
    EXPECT_FALSE(target.holdsAnything());
}

TEST(AccessFile, AnotherProgramsFileAndWhatIsNoAccessFileAreRefusedByName) {
    NEED_FIXTURES();
    QTemporaryDir dir;
    const QString target = dir.filePath("new.mdb");
    // Returns the text of the db::Error thrown, or an empty string if the import went through.
    const auto failure = [&](const QString& old) {
        try {
            files::access::importAccess(old, target);
        } catch (const db::Error& e) {
            return e.text();
        }
        return QString();
    };
    // A real Access file of another program: each of the eight tables is reported as missing.
    const QString foreign = failure(fixture("foreign.mdb"));
    for (const char* table : {"hwgl", "jhdw", "cktype", "hwxh", "jxs", "mcxs", "operator", "area"})
        EXPECT_TRUE(foreign.contains(QString("数据表 %1（").arg(table) + files::access::tableCaption(table) +
                                     "）：旧文件中没有这个数据表"))
            << foreign.toStdString();

    // Creates a file of the new system's own kind, which the import must not take for an Access
    // file.
    files::schema::createDatabase(dir.filePath("sqlite.mdb"));
    QFile empty(dir.filePath("empty.mdb"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(failure(dir.filePath("sqlite.mdb")), dir.filePath("sqlite.mdb") + " 不是 Access 数据库文件");
    EXPECT_EQ(failure(dir.filePath("empty.mdb")), dir.filePath("empty.mdb") + " 不是 Access 数据库文件");
    // A path that does not exist gets its own message instead of the "not an Access file" one.
    EXPECT_EQ(failure(dir.filePath("missing.mdb")), "文件 " + dir.filePath("missing.mdb") + " 不存在");
    // None of the failures creates the target file.
    EXPECT_FALSE(QFile::exists(target));
    // isAccessFile accepts foreign.mdb, so the refusal above came from its layout and not from the
    // file format.
    EXPECT_TRUE(files::access::isAccessFile(fixture("foreign.mdb")));
    EXPECT_FALSE(files::access::isAccessFile(dir.filePath("sqlite.mdb")));
}

TEST(AccessFile, RowsComeInTheFilesOrderARowThatMovedOnAnUpdateAtThePlaceItHad) {
    NEED_FIXTURES();
    // The units were appended in key order and many of them moved to other
    // pages when they were issued: in the file's order the keys still rise.
    const auto old = files::access::open(fixture("ck-small.mdb"));
    // Found by name among the file's tables; stays null if the file has no hwgl.
    const files::access::Table* units = nullptr;
    for (const auto& t : old->tables())
        if (t.name == "hwgl")
            units = &t;
    ASSERT_NE(units, nullptr);
    std::vector<qint64> keys;
    int unreadable = 0;
    old->read(
        *units, {units->column("hwid")}, [&](const db::Value* v) { keys.push_back(v[0].toInt()); },
        [&](const QString&) { ++unreadable; });
    EXPECT_EQ(keys.size(), 2000u);
    EXPECT_EQ(unreadable, 0);
    // Keys rise in read order, and no two neighbouring keys are equal, so over the sorted list no
    // key comes twice.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_P(AccessImport, ADamagedFileLeavesNothingOnTheTargetWhetherTheReaderDiesOrTheCountsDiffer) {
    NEED_FIXTURES();
    QFile in(fixture("ck-small.mdb"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray intact = in.readAll();
    // Each case changes one byte of a copy of the fixture. The first flips it with an XOR of 0x5a,
    // the second sets it to 0xff. The expected text is the start of the error each change must
    // give.
    const struct {
        int at;
        char to;
        const char* says;
    } cases[] = {
        {0x18037, char(intact[0x18037] ^ 0x5a), "已损坏，不能完整读取：读到数据表 hwgl（货物）时读取程序"},
        {0x18013, char(0xff), "数据表 hwgl（货物）：旧文件的表定义记有 4278192080 行，读出的是 2000 行"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // The original bytes stay intact, so each case starts again from the undamaged file.
        QByteArray damaged = intact;
        damaged[c.at] = c.to;
        QFile out(dir.filePath("old.mdb"));
        // Truncate makes the second case overwrite the first case's copy at the same path.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(damaged);
        out.close();
        Target target(GetParam());
        try {
            files::access::importAccess(dir.filePath("old.mdb"), target.path);
            // Reached only if the damaged file was imported without any error.
            ADD_FAILURE() << c.says;
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.text().contains(c.says)) << e.text().toStdString();
        }
        // Whatever the failure, nothing is left on the target.
        EXPECT_FALSE(target.holdsAnything()) << c.says;
    }
}
