#include "files/accessimport.h"

#include "core/schema.h"
#include "core/text.h"
#include "db/connection.h"
#include "db/dates.h"
#include "db/postgres.h"
#include "files/schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>

namespace files::access {

using core::schema::Kind;
using SchemaColumn = core::schema::Column;
using SchemaTable = core::schema::Table;

namespace {

// Rows written by one statement: a round trip per row would take minutes.
constexpr int kRowsPerInsert = 200;
// Rows between two progress reports.
constexpr qint64 kStepEvery = 2000;

// Keys this system gave the old tables that had none: numbered in the file's order.
bool isHiddenKey(const SchemaColumn& c) {
    return c.kind == Kind::Key && (qstrcmp(c.name, "xh_id") == 0 || qstrcmp(c.name, "op_id") == 0);
}

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString typeWanted(Kind k) {
    switch (k) {
    case Kind::Key: return QStringLiteral("自动编号或数字(长整型)");
    case Kind::Short:
    case Kind::Integer: return QStringLiteral("数字(整型)");
    case Kind::Text: return QStringLiteral("文本");
    case Kind::Date: return QStringLiteral("日期/时间");
    }
    return {};
}

bool fits(Kind to, Type from) {
    switch (to) {
    case Kind::Key:
    case Kind::Short:
    case Kind::Integer: return from == Type::Integer;
    case Kind::Text: return from == Type::Text;
    case Kind::Date: return from == Type::Date;
    }
    return false;
}

QString dateText(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// A value as the report shows it: texts in quotes with line breaks and tabs
// visible, long ones cut (the report names the row; the value only helps find it).
QString shown(const db::Value& v) {
    if (v.isNull())
        return QStringLiteral("（空）");
    if (const qint64* i = v.ifInt())
        return QString::number(*i);
    if (const QDateTime* d = v.ifDateTime())
        return dateText(*d);
    if (const double* r = v.ifReal())
        return QStringLiteral("日期数值 %1").arg(*r, 0, 'g', 17);
    QString t = *v.ifText();
    const int length = core::codePoints(t);
    constexpr int kShown = 40;
    if (length > kShown) {
        int cut = 0;
        for (int n = 0; n < kShown && cut < t.size(); ++n)
            cut += t.at(cut).isHighSurrogate() && cut + 1 < t.size() ? 2 : 1;
        t = t.left(cut) + QStringLiteral("…（共 %1 个字符）").arg(length);
    }
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QChar(0), QLatin1String("\\0"));
    return QStringLiteral("“%1”").arg(t);
}

bool hasLoneSurrogate(const QString& t) {
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate())
            ++i;
        else if (t.at(i).isSurrogate())
            return true;
    }
    return false;
}

// Why the new column cannot hold the value as it is; empty when it can.
QString refusal(const SchemaColumn& c, const db::Value& v) {
    if (v.isNull())
        return {};
    switch (c.kind) {
    case Kind::Short: {
        const qint64 i = *v.ifInt();
        return i < -32768 || i > 32767 ? QStringLiteral("超出 -32768 到 32767 的范围") : QString();
    }
    case Kind::Date: {
        const QDateTime* d = v.ifDateTime();
        return !d || !db::dates::inRange(*d)
                   ? QStringLiteral("日期超出 %1 到 %2 的范围")
                         .arg(db::dates::firstDay().toString(Qt::ISODate), db::dates::lastDay().toString(Qt::ISODate))
                   : QString();
    }
    case Kind::Text: {
        const QString& t = *v.ifText();
        if (const int n = core::codePoints(t); n > c.width)
            return QStringLiteral("超过 %1 个字符（有 %2 个）").arg(c.width).arg(n);
        if (t.contains(QChar(0)))
            return QStringLiteral("含有空字符");
        if (hasLoneSurrogate(t))
            return QStringLiteral("含有无效的字符（不成对的 UTF-16 代理项）");
        return {};
    }
    case Kind::Key:
    case Kind::Integer: return {};
    }
    return {};
}

// A row of a table without a key of its own, as one text: rows with equal
// texts are identical in every column (null apart from an empty text, letter
// case and blanks counted).
QString signature(const db::Value* v, size_t n) {
    QString s;
    for (size_t i = 0; i < n; ++i) {
        if (v[i].isNull())
            s += QLatin1Char('N');
        else if (const qint64* x = v[i].ifInt())
            s += QLatin1Char('I') + QString::number(*x) + QLatin1Char(';');
        else if (const QDateTime* d = v[i].ifDateTime())
            s += QLatin1Char('D') + dateText(*d) + QLatin1Char(';');
        else if (const double* r = v[i].ifReal())
            s += QLatin1Char('R') + QString::number(*r, 'g', 17) + QLatin1Char(';');
        else
            s += QLatin1Char('T') + QString::number(v[i].ifText()->size()) + QLatin1Char(':') + *v[i].ifText();
    }
    return s;
}

// One table of the new database and where its rows come from.
struct Part {
    const SchemaTable* to = nullptr;
    const Table* from = nullptr;
    std::vector<const SchemaColumn*> columns; // the new table's columns the file fills
    std::vector<int> read;                    // their columns in the file, then `extra`
    std::vector<int> extra;                   // the file's columns the new table has not
    const SchemaColumn* key = nullptr;        // the new table's key, if it has one
    int keyAt = -1;                           // its place in `columns`; -1 when the file has no key
    bool keyless() const { return keyAt < 0; }
    // A table without a key of its own: its rows, identical ones once.
    std::vector<std::vector<db::Value>> kept;
    qint64 rows = 0;   // rows of the file
    qint64 merged = 0; // of them identical to an earlier row
    qint64 lastKey = 0;
};

QString nameOf(const SchemaColumn& c) { return QString::fromLatin1(c.name); }

// The new tables and the file's tables and columns they are filled from;
// what is missing or of another type goes to `problems`.
std::vector<Part> plan(const Source& source, std::vector<Problem>& problems, QStringList& others) {
    std::vector<Part> parts;
    for (const SchemaTable& t : core::schema::tables()) {
        if (!t.inOldFile)
            continue; // the new database starts it empty
        const QString name = QString::fromLatin1(t.name);
        const Table* from = nullptr;
        for (const Table& s : source.tables())
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                from = &s;
        if (!from) {
            problems.push_back({name, {}, {}, {}, QStringLiteral("旧文件中没有这个数据表")});
            continue;
        }
        Part p;
        p.to = &t;
        p.from = from;
        p.rows = from->rows;
        std::vector<bool> used(from->columns.size());
        for (const SchemaColumn& c : t.columns) {
            const int at = from->column(QString::fromLatin1(c.name));
            if (c.kind == Kind::Key)
                p.key = &c;
            if (at < 0 && (isHiddenKey(c) || !c.inOldFile))
                continue; // numbered or left empty by the new database
            if (at < 0) {
                problems.push_back({name, {}, nameOf(c), {}, QStringLiteral("旧文件中没有这一列")});
                continue;
            }
            used[at] = true;
            const Column& f = from->columns[at];
            if (!fits(c.kind, f.type)) {
                problems.push_back(
                    {name, {}, nameOf(c), {}, QStringLiteral("类型是%1，应是%2").arg(f.typeName, typeWanted(c.kind))});
                continue;
            }
            if (c.kind == Kind::Key)
                p.keyAt = static_cast<int>(p.columns.size());
            p.columns.push_back(&c);
            p.read.push_back(at);
        }
        for (size_t i = 0; i < used.size(); ++i)
            if (!used[i])
                p.extra.push_back(static_cast<int>(i));
        p.read.insert(p.read.end(), p.extra.begin(), p.extra.end());
        parts.push_back(std::move(p));
    }
    for (const Table& s : source.tables())
        if (!core::schema::table(s.name))
            others << s.name;
    return parts;
}

struct Steps {
    const Progress& progress;
    qint64 total = 0;
    qint64 done = 0;
    void operator()() {
        if (++done % kStepEvery == 0)
            report();
    }
    void report() {
        if (progress.step && !progress.step(std::min(done, total), total))
            throw Cancelled();
    }
};

// Writes a table's rows in statements of kRowsPerInsert rows.
class Inserter {
public:
    Inserter(db::Connection& c, const Part& p) : c_(c), keyless_(p.keyless() && p.key) {
        QStringList cols;
        if (keyless_)
            cols << quoted(QString::fromLatin1(p.key->name));
        for (const SchemaColumn* col : p.columns)
            cols << quoted(QString::fromLatin1(col->name));
        width_ = static_cast<size_t>(cols.size());
        values_ = p.columns.size();
        head_ = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                    .arg(quoted(QString::fromLatin1(p.to->name)), cols.join(QStringLiteral(", ")));
        marks_ = QStringLiteral("(") + QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                 QLatin1Char(')');
        batch_.reserve(static_cast<size_t>(kRowsPerInsert) * width_);
    }
    void add(const db::Value* v) {
        if (keyless_)
            batch_.emplace_back(written_ + 1); // numbered in the file's order
        batch_.insert(batch_.end(), v, v + values_);
        ++written_;
        if (batch_.size() == static_cast<size_t>(kRowsPerInsert) * width_)
            flush();
    }
    void flush() {
        const int rows = static_cast<int>(batch_.size() / width_);
        if (rows == kRowsPerInsert) {
            if (!full_)
                full_ = insertOf(kRowsPerInsert);
            full_->reset();
            full_->bindAll(batch_);
            full_->step();
        } else if (rows > 0) {
            auto st = insertOf(rows);
            st->bindAll(batch_);
            st->step();
        }
        batch_.clear();
    }
    qint64 written() const { return written_; }

private:
    std::unique_ptr<db::Statement> insertOf(int rows) {
        return c_.prepare(head_ + QStringList(rows, marks_).join(QStringLiteral(", ")));
    }
    db::Connection& c_;
    bool keyless_;
    size_t width_ = 0;
    size_t values_ = 0;
    QString head_, marks_;
    std::unique_ptr<db::Statement> full_;
    db::Params batch_;
    qint64 written_ = 0;
};

// Reads every row of a table once: each is checked and, while no problem has
// been found, written at once (the reader reads on meanwhile); a table without
// a key keeps its rows (identical ones once) and writes them at its end. Every
// value the new table cannot hold, every row that cannot be read and a count
// of rows other than the table's definition declares goes to `problems`. When
// salvaging, a row with a problem is left out and the rest come over; its
// problem goes to `lost` for the report.
// Returns false when the table's pages could not all be found: the reader
// died in it, or its page map is damaged.
bool transfer(db::Connection& c, Source& source, Part& p, Steps& steps, std::vector<Problem>& problems, bool salvage,
              TableCount& count) {
    const QString name = QString::fromLatin1(p.to->name);
    const size_t n = p.columns.size();
    // The keys taken so far. Mostly they rise in the file's order: a key above
    // every earlier one is new without a look-up, and the set of keys is made
    // only when one comes out of order. It grows as rows come: the file's own
    // count is not trusted for sizing.
    std::vector<qint64> keys;
    QSet<qint64> keySeen;
    qint64 highest = std::numeric_limits<qint64>::min();
    const auto seenBefore = [&](qint64 key) {
        if (key > highest)
            return false;
        if (keySeen.isEmpty())
            for (const qint64 k : keys)
                keySeen.insert(k);
        return keySeen.contains(key);
    };
    const auto take = [&](qint64 key) {
        keys.push_back(key);
        if (!keySeen.isEmpty() || key <= highest)
            keySeen.insert(key);
        highest = std::max(highest, key);
    };
    std::vector<qint64> twice; // keys seen more than once, each once
    // Extra columns of the file: how many rows hold a value there, and the first.
    std::vector<qint64> extraHeld(p.extra.size());
    std::vector<std::pair<QString, QString>> extraFirst(p.extra.size());
    // The new table's unique columns: each value (letter case aside) and its first row.
    std::vector<int> unique;
    for (const core::schema::Index& ix : core::schema::indexes()) {
        if (!ix.unique || name != QLatin1String(ix.table))
            continue;
        for (size_t j = 0; j < n; ++j)
            if (QLatin1String(p.columns[j]->name) == QLatin1String(ix.columns))
                unique.push_back(static_cast<int>(j));
    }
    struct First {
        QString row;
        QString value;
        bool reported = false;
    };
    std::vector<QHash<QString, First>> seen(unique.size());
    QSet<QString> identical;
    Inserter insert(c, p);
    qint64 number = 0;
    qint64 read = 0;
    p.merged = 0;
    p.kept.clear();
    const auto lose = [&](Problem problem) {
        if (salvage)
            count.lost << problem.text().mid(QStringLiteral("数据表 %1（%2）").arg(name, tableCaption(name)).size() +
                                             1);
        else
            problems.push_back(std::move(problem));
    };
    const auto onRow = [&](const db::Value* v) {
        steps();
        ++number;
        ++read;
        const bool keyed = !p.keyless() && !v[p.keyAt].isNull();
        const QString row =
            keyed ? QStringLiteral("序号 %1").arg(*v[p.keyAt].ifInt()) : QStringLiteral("第 %1 行").arg(number);
        bool sound = true;
        for (size_t j = 0; j < n; ++j)
            if (const QString why = refusal(*p.columns[j], v[j]); !why.isEmpty()) {
                lose({name, row, nameOf(*p.columns[j]), shown(v[j]), why});
                sound = false;
            }
        if (!p.keyless()) {
            if (!keyed) {
                lose({name, row, nameOf(*p.key), shown(v[p.keyAt]), QStringLiteral("序号为空")});
                sound = false;
            } else if (const qint64 key = *v[p.keyAt].ifInt(); seenBefore(key)) {
                if (salvage)
                    lose({name, row, nameOf(*p.key), QString::number(key), QStringLiteral("序号重复，只转入了第一行")});
                else if (std::find(twice.begin(), twice.end(), key) == twice.end())
                    twice.push_back(key);
                sound = false;
            } else if (sound || !salvage) {
                take(key);
            }
        }
        for (size_t e = 0; e < p.extra.size(); ++e)
            if (!v[n + e].isNull() && extraHeld[e]++ == 0)
                extraFirst[e] = {row, shown(v[n + e])};
        if (p.keyless() && sound) {
            const QString s = signature(v, n);
            if (identical.contains(s)) {
                ++p.merged;
                return;
            }
            identical.insert(s);
        }
        for (size_t u = 0; u < unique.size(); ++u) {
            const db::Value& value = v[unique[u]];
            if (!value.ifText())
                continue;
            const QString folded = value.ifText()->toCaseFolded();
            const auto it = seen[u].find(folded);
            if (it == seen[u].end()) {
                if (sound || !salvage)
                    seen[u].insert(folded, {row, shown(value)});
                continue;
            }
            const SchemaColumn& col = *p.columns[unique[u]];
            const QString why = QStringLiteral("与%1的%2相同（新数据库中%2不分字母大小写，不能重复）");
            if (!it->reported && !salvage) {
                problems.push_back({name, it->row, nameOf(col), it->value, why.arg(row, col.text())});
                it->reported = true;
            }
            lose({name, row, nameOf(col), shown(value), why.arg(it->row, col.text())});
            sound = false;
        }
        if (!sound)
            return;
        if (p.keyless()) {
            p.kept.emplace_back(v, v + n);
        } else if (salvage || problems.empty()) {
            steps();
            insert.add(v);
        }
    };
    bool mapLost = false;
    const auto onUnreadable = [&](const QString& where) {
        steps();
        ++number;
        mapLost = mapLost || where == QStringLiteral("数据页目录");
        lose({name,
              where,
              {},
              {},
              where == QStringLiteral("数据页目录") ? QStringLiteral("已损坏，找不到这个数据表的数据页")
              : where.endsWith(QStringLiteral("页")) ? QStringLiteral("这一页已损坏，无法读取")
                                                     : QStringLiteral("这一行已损坏，无法读取")});
    };
    const std::vector<int> columns = p.read;
    try {
        source.read(*p.from, columns, onRow, onUnreadable);
    } catch (const ReaderStopped& e) {
        if (!salvage)
            throw;
        count.stopped = e.how();
    }
    p.rows = number;
    std::sort(twice.begin(), twice.end());
    for (const qint64 key : twice)
        problems.push_back({name, QStringLiteral("序号 %1").arg(key), nameOf(*p.key), QString::number(key),
                            QStringLiteral("序号重复")});
    if (read != p.from->rows && count.stopped.isEmpty())
        lose(
            {name, {}, {}, {}, QStringLiteral("旧文件的表定义记有 %1 行，读出的是 %2 行").arg(p.from->rows).arg(read)});
    for (size_t e = 0; e < p.extra.size(); ++e)
        if (extraHeld[e])
            problems.push_back(
                {name, extraFirst[e].first, p.from->columns[p.extra[e]].name, extraFirst[e].second,
                 QStringLiteral("新数据库没有这一列，而旧文件中有 %1 行在这一列有值").arg(extraHeld[e])});
    if (!salvage && !problems.empty())
        return true;
    for (const std::vector<db::Value>& row : p.kept) {
        steps();
        insert.add(row.data());
    }
    insert.flush();
    p.lastKey =
        p.keyless() ? static_cast<qint64>(p.kept.size()) : std::max(keys.empty() ? 0 : highest, p.from->lastKey);
    if (p.key)
        c.dialect().continueCounter(c, name, QString::fromLatin1(p.key->name), p.lastKey);
    count.table = name;
    count.rows = insert.written();
    count.merged = p.merged;
    count.declared = p.from->rows;
    return count.stopped.isEmpty() && !mapLost;
}

} // namespace

QString Problem::text() const {
    QString s = QStringLiteral("数据表 %1（%2）").arg(table, tableCaption(table));
    if (!row.isEmpty())
        s += QStringLiteral("，") + row;
    if (!column.isEmpty()) {
        const SchemaColumn* c = core::schema::column(table, column);
        s += c ? QStringLiteral("，列 %1（%2）").arg(column, c->text()) : QStringLiteral("，列 %1").arg(column);
    }
    if (!value.isEmpty())
        s += QStringLiteral("，值 ") + value;
    return s + QStringLiteral("：") + why;
}

namespace {

QString refusalText(const std::vector<Problem>& problems) {
    QStringList lines;
    for (const Problem& p : problems)
        lines << QStringLiteral("  ") + p.text();
    return QStringLiteral("旧数据库不能原样转换，没有写入任何内容（共 %1 处问题）：\n").arg(problems.size()) +
           lines.join(QLatin1Char('\n'));
}

} // namespace

Refused::Refused(std::vector<Problem> problems) : db::Error(refusalText(problems)), problems_(std::move(problems)) {}

Cancelled::Cancelled() : db::Error(QStringLiteral("转换已取消，没有写入任何内容")) {}

qint64 Summary::rows() const {
    qint64 n = 0;
    for (const TableCount& t : tables)
        n += t.rows;
    return n;
}

qint64 Summary::merged() const {
    qint64 n = 0;
    for (const TableCount& t : tables)
        n += t.merged;
    return n;
}

QString tableCaption(const QString& table) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("hwgl"), QStringLiteral("货物")},        {QStringLiteral("jhdw"), QStringLiteral("进货单位")},
        {QStringLiteral("cktype"), QStringLiteral("货物类别")},  {QStringLiteral("hwxh"), QStringLiteral("产品型号")},
        {QStringLiteral("jxs"), QStringLiteral("经销商及卖场")}, {QStringLiteral("mcxs"), QStringLiteral("卖场销售")},
        {QStringLiteral("operator"), QStringLiteral("操作员")},  {QStringLiteral("area"), QStringLiteral("地区")},
    };
    return names.value(table, table);
}

namespace {

// A file being made is written under a name of this process's own beside it
// and given its name only when complete, so that whenever the import is
// stopped the name holds nothing or the whole import.
QString partName(const QString& target) {
    return target + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
}

// Half-made files of earlier imports into `target` whose process is gone.
void removeStaleParts(const QString& target) {
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QStringLiteral(".part-");
    for (const QString& name : info.absoluteDir().entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        bool number = false;
        const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&number);
        if (!number || pid <= 0 || pid == QCoreApplication::applicationPid() ||
            (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            continue;
        QFile::remove(info.absoluteDir().filePath(name));
    }
}

} // namespace

QString reportName(const QString& target) {
    if (!db::dialectOf(target).isFile())
        return QDir::current().filePath(db::serverName(target).replace(QLatin1Char('/'), QLatin1Char('_')) +
                                        QStringLiteral("-转换报告.txt"));
    return target + QStringLiteral("-转换报告.txt");
}

QString Summary::report() const {
    QString text;
    for (const TableCount& t : tables) {
        text += QStringLiteral("数据表 %1（%2）：表定义记有 %3 行，转入 %4 行")
                    .arg(t.table, tableCaption(t.table))
                    .arg(t.declared)
                    .arg(t.rows);
        if (t.merged)
            text += QStringLiteral("（另有 %1 行与前面的行完全相同，合并为一行）").arg(t.merged);
        text += QLatin1Char('\n');
        if (!t.note.isEmpty())
            text += QStringLiteral("  ") + t.note + QLatin1Char('\n');
        if (!t.stopped.isEmpty())
            text += QStringLiteral("  读取在这个数据表中中断（%1），其余的行没有读出\n").arg(t.stopped);
        for (const QString& line : t.lost)
            text += QStringLiteral("  没有转入：") + line + QLatin1Char('\n');
    }
    return text;
}

bool Summary::whole() const {
    for (const TableCount& t : tables)
        if (!t.lost.isEmpty() || !t.stopped.isEmpty() || t.rows + t.merged != t.declared)
            return false;
    return true;
}

Summary importAccess(Source& source, const QString& target, const Progress& progress, const Options& options) {
    const db::Dialect& dialect = db::dialectOf(target);
    // Said at once rather than after every row was read.
    dialect.refuseNew(target);

    std::vector<Problem> problems;
    Summary summary;
    std::vector<Part> parts = plan(source, problems, summary.otherTables);
    if (!problems.empty())
        throw Refused(std::move(problems));

    // Every row is counted twice, read and written; the file's counts only guess the total.
    Steps steps{progress};
    for (const Part& p : parts)
        steps.total += 2 * std::max<qint64>(p.rows, 0);
    steps.report();
    // A new file is made under a name of its own and takes the target's when complete.
    if (dialect.isFile())
        removeStaleParts(target);
    const QString made = dialect.isFile() ? partName(target) : target;
    files::schema::createDatabase(made, [&](db::Connection& c) {
        c.exec(QStringLiteral("DELETE FROM area")); // the file's own regions come instead of the usual ones
        for (Part& p : parts) {
            TableCount count;
            if (!options.salvage) {
                transfer(c, source, p, steps, problems, false, count);
            } else {
                bool scanning = false;
                {
                    db::Transaction table(c);
                    if (!transfer(c, source, p, steps, problems, true, count))
                        scanning = source.scanPages(true);
                    if (!scanning)
                        table.commit();
                }
                // The table's page map led the reader astray: what it gave goes again, and the
                // table's pages are looked for one by one instead.
                if (scanning) {
                    const TableCount first = count;
                    count = TableCount{};
                    transfer(c, source, p, steps, problems, true, count);
                    source.scanPages(false);
                    count.note =
                        (first.stopped.isEmpty()
                             ? QStringLiteral("数据页目录已损坏，改为逐页查找这个数据表的数据页")
                             : QStringLiteral("按数据页目录读取时读取程序终止（%1），改为逐页查找这个数据表的数据页")
                                   .arg(first.stopped));
                }
            }
            if (!problems.empty())
                continue; // every table is still read, so that the refusal names every problem
            summary.tables.push_back(count);
            if (progress.table)
                progress.table(count);
        }
        if (!problems.empty())
            throw Refused(std::move(problems));
        steps.total = steps.done;
        steps.report();
    });
    if (dialect.isFile() && !QFile::rename(made, target)) {
        QFile::remove(made);
        throw db::DbError(QFile::exists(target) ? QStringLiteral("文件 %1 已经存在，不会覆盖").arg(target)
                                                : QStringLiteral("不能写入 %1").arg(target));
    }
    if (options.salvage) {
        summary.reportFile = reportName(options.finalName.isEmpty() ? target : options.finalName);
        QFile f(summary.reportFile);
        const QString text =
            QStringLiteral("旧文件尽量转换的报告（%1）\n\n").arg(QDateTime::currentDateTime().toString(Qt::ISODate)) +
            summary.report();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
            summary.reportFile.clear();
    }
    return summary;
}

Summary importAccess(const QString& accessFile, const QString& target, const Progress& progress,
                     const Options& options) {
    const std::unique_ptr<Source> source = open(accessFile);
    return importAccess(*source, target, progress, options);
}

} // namespace files::access
