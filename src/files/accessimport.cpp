#include "files/accessimport.h"

#include "core/schema.h"
#include "core/text.h"
#include "db/connection.h"
#include "db/dates.h"
#include "db/postgres.h"
#include "files/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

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

// Reads every row of a table once and notes every value the new table cannot
// hold; a table without a key keeps its rows (identical ones once).
void check(Source& source, Part& p, Steps& steps, std::vector<Problem>& problems) {
    const QString name = QString::fromLatin1(p.to->name);
    const size_t n = p.columns.size();
    std::vector<qint64> keys;
    keys.reserve(static_cast<size_t>(std::max<qint64>(p.rows, 0)));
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
    qint64 number = 0;
    p.merged = 0;
    p.kept.clear();
    source.read(
        *p.from, p.read,
        [&](const db::Value* v) {
            steps();
            ++number;
            const bool keyed = !p.keyless() && !v[p.keyAt].isNull();
            const QString row =
                keyed ? QStringLiteral("序号 %1").arg(*v[p.keyAt].ifInt()) : QStringLiteral("第 %1 行").arg(number);
            for (size_t j = 0; j < n; ++j)
                if (const QString why = refusal(*p.columns[j], v[j]); !why.isEmpty())
                    problems.push_back({name, row, nameOf(*p.columns[j]), shown(v[j]), why});
            if (!p.keyless()) {
                if (keyed)
                    keys.push_back(*v[p.keyAt].ifInt());
                else
                    problems.push_back({name, row, nameOf(*p.key), shown(v[p.keyAt]), QStringLiteral("序号为空")});
            }
            for (size_t e = 0; e < p.extra.size(); ++e)
                if (!v[n + e].isNull() && extraHeld[e]++ == 0)
                    extraFirst[e] = {row, shown(v[n + e])};
            if (p.keyless()) {
                const QString s = signature(v, n);
                if (identical.contains(s)) {
                    ++p.merged;
                    return;
                }
                identical.insert(s);
                p.kept.emplace_back(v, v + n);
            }
            for (size_t u = 0; u < unique.size(); ++u) {
                const db::Value& value = v[unique[u]];
                if (!value.ifText())
                    continue;
                const QString folded = value.ifText()->toCaseFolded();
                const auto it = seen[u].find(folded);
                if (it == seen[u].end()) {
                    seen[u].insert(folded, {row, shown(value)});
                    continue;
                }
                const SchemaColumn& c = *p.columns[unique[u]];
                const QString why = QStringLiteral("与%1的%2相同（新数据库中%2不分字母大小写，不能重复）");
                if (!it->reported) {
                    problems.push_back({name, it->row, nameOf(c), it->value, why.arg(row, c.text())});
                    it->reported = true;
                }
                problems.push_back({name, row, nameOf(c), shown(value), why.arg(it->row, c.text())});
            }
        },
        [&](const QString& where) {
            steps();
            ++number;
            problems.push_back({name, where, {}, {}, QStringLiteral("这一行已损坏，无法读取")});
        });
    p.rows = number;
    std::sort(keys.begin(), keys.end());
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i] == keys[i - 1] && (i == 1 || keys[i - 2] != keys[i]))
            problems.push_back({name, QStringLiteral("序号 %1").arg(keys[i]), nameOf(*p.key), QString::number(keys[i]),
                                QStringLiteral("序号重复")});
    p.lastKey =
        p.keyless() ? static_cast<qint64>(p.kept.size()) : std::max(keys.empty() ? 0 : keys.back(), p.from->lastKey);
    for (size_t e = 0; e < p.extra.size(); ++e)
        if (extraHeld[e])
            problems.push_back(
                {name, extraFirst[e].first, p.from->columns[p.extra[e]].name, extraFirst[e].second,
                 QStringLiteral("新数据库没有这一列，而旧文件中有 %1 行在这一列有值").arg(extraHeld[e])});
}

// Sets a table's key counter to go on after `last`: a key once given never comes again.
void continueCounter(db::Connection& c, bool server, const QString& table, const QString& key, qint64 last) {
    if (server) {
        c.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, false)"),
               {quoted(table), key, std::max<qint64>(last, 0) + 1});
        return;
    }
    if (last <= 0)
        return;
    if (c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {last, table}) == 0)
        c.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, last});
}

// Writes one table's rows: a table without a key from what the check kept, the
// others read from the file again.
qint64 write(db::Connection& c, bool server, Source& source, const Part& p, Steps& steps) {
    const QString name = QString::fromLatin1(p.to->name);
    QStringList cols;
    if (p.keyless() && p.key)
        cols << quoted(QString::fromLatin1(p.key->name));
    for (const SchemaColumn* col : p.columns)
        cols << quoted(QString::fromLatin1(col->name));
    const QString list = cols.join(QStringLiteral(", "));
    const QString marks = QStringLiteral("(") +
                          QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    const auto insertOf = [&](int rows) {
        return c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                             .arg(quoted(name), list, QStringList(rows, marks).join(QStringLiteral(", "))));
    };
    std::unique_ptr<db::Statement> full;
    db::Params batch;
    batch.reserve(static_cast<size_t>(kRowsPerInsert) * cols.size());
    qint64 written = 0;
    const auto flush = [&] {
        const int rows = static_cast<int>(batch.size() / cols.size());
        if (rows == kRowsPerInsert) {
            if (!full)
                full = insertOf(kRowsPerInsert);
            full->reset();
            full->bindAll(batch);
            full->step();
        } else if (rows > 0) {
            auto st = insertOf(rows);
            st->bindAll(batch);
            st->step();
        }
        batch.clear();
    };
    const auto add = [&](const db::Value* v) {
        if (p.keyless() && p.key)
            batch.emplace_back(written + 1); // numbered in the file's order
        batch.insert(batch.end(), v, v + p.columns.size());
        ++written;
        if (batch.size() == static_cast<size_t>(kRowsPerInsert) * cols.size())
            flush();
    };
    if (p.keyless()) {
        for (const std::vector<db::Value>& row : p.kept) {
            steps();
            add(row.data());
        }
    } else {
        const std::vector<int> read(p.read.begin(), p.read.begin() + static_cast<qsizetype>(p.columns.size()));
        source.read(
            *p.from, read,
            [&](const db::Value* v) {
                steps();
                add(v);
            },
            [&](const QString&) {});
        if (written != p.rows)
            throw db::Error(
                QStringLiteral("旧数据库文件在转换期间被改动（数据表 %1 先读到 %2 行，后读到 %3 行），没有写入任何内容")
                    .arg(name)
                    .arg(p.rows)
                    .arg(written));
    }
    flush();
    if (p.key)
        continueCounter(c, server, name, QString::fromLatin1(p.key->name), p.lastKey);
    return written;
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

Summary importAccess(Source& source, const QString& target, const Progress& progress) {
    const bool server = db::isServerUri(target);
    // Said at once rather than after every row was read.
    if (!server && QFile::exists(target))
        throw db::DbError(QStringLiteral("文件 %1 已经存在，不会覆盖").arg(target));
    if (const QDir folder = QFileInfo(target).absoluteDir(); !server && !folder.exists())
        throw db::DbError(QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(folder.path())));

    std::vector<Problem> problems;
    Summary summary;
    std::vector<Part> parts = plan(source, problems, summary.otherTables);
    if (!problems.empty())
        throw Refused(std::move(problems));

    Steps steps{progress};
    for (const Part& p : parts)
        steps.total += 2 * std::max<qint64>(p.rows, 0);
    steps.report();
    for (Part& p : parts)
        check(source, p, steps, problems);
    if (!problems.empty())
        throw Refused(std::move(problems));
    // The file's counts may have been estimates: from here on the rows are known.
    steps.total = steps.done;
    for (const Part& p : parts)
        steps.total += p.keyless() ? static_cast<qint64>(p.kept.size()) : p.rows;

    files::schema::createDatabase(target, [&](db::Connection& c) {
        c.exec(QStringLiteral("DELETE FROM area")); // the file's own regions come instead of the usual ones
        for (const Part& p : parts) {
            const TableCount count{QString::fromLatin1(p.to->name), write(c, server, source, p, steps), p.merged};
            summary.tables.push_back(count);
            if (progress.table)
                progress.table(count);
        }
        steps.report();
    });
    return summary;
}

Summary importAccess(const QString& accessFile, const QString& target, const Progress& progress) {
    const std::unique_ptr<Source> source = open(accessFile);
    return importAccess(*source, target, progress);
}

} // namespace files::access
