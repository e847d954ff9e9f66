#include "files/schema.h"

#include "core/schema.h"
#include "db/postgres.h"
#include "units/stockcounts.h"

#include <QStringList>

#include <optional>

namespace files::schema {

using core::schema::Column;
using core::schema::Kind;
using core::schema::Table;
using core::schema::tables;

namespace {

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString columnDdl(const db::Dialect& d, const Column& c) {
    const QString name = quoted(QString::fromLatin1(c.name));
    const QString caption = QString::fromUtf8(c.caption);
    const QString typed = name + QLatin1Char(' ') + d.type(c.kind);
    switch (c.kind) {
    case Kind::Key:
    case Kind::Date:
    case Kind::Integer: return typed;
    // Named checks, so that a refusal names the field and its limit.
    case Kind::Short:
        return typed +
               QStringLiteral(" CONSTRAINT \"%1 必须在 -32768 到 32767 之间\" CHECK (%2 BETWEEN -32768 AND 32767)")
                   .arg(caption, name);
    case Kind::Text:
        return typed + QStringLiteral(" CONSTRAINT \"%1 最多 %2 个字符\" CHECK (%3 <= %2)")
                           .arg(caption)
                           .arg(c.width)
                           .arg(d.length(name));
    }
    return {};
}

QString tableDdl(const db::Dialect& d, const Table& t, const QString& name) {
    QStringList cols;
    for (const Column& c : t.columns)
        cols << columnDdl(d, c);
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(quoted(name), cols.join(QStringLiteral(",\n  ")));
}

const Column* keyOf(const Table& t) {
    for (const Column& c : t.columns)
        if (c.kind == Kind::Key)
            return &c;
    return nullptr;
}

// The indexes of one table, or of every table when none is named; with
// `missing` only those the database does not have yet.
QStringList indexDdl(const db::Dialect& d, const QString& table, bool missing = false) {
    QStringList out;
    for (const core::schema::Index& ix : core::schema::indexes()) {
        if (!table.isEmpty() && table != QLatin1String(ix.table))
            continue;
        QString columns = QString::fromLatin1(ix.columns);
        const Table* t = core::schema::table(QString::fromLatin1(ix.table));
        if (const Column* key = t ? keyOf(*t) : nullptr; key && !ix.unique && d.keyEndsIndexes())
            columns += QStringLiteral(", ") + quoted(QString::fromLatin1(key->name));
        out << QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                        missing ? QStringLiteral("IF NOT EXISTS ") : QString(), quoted(QString::fromLatin1(ix.name)),
                        quoted(QString::fromLatin1(ix.table)), columns);
    }
    return out;
}

// A new database's statements: the tables (after what the engine needs
// first), the indexes, the marks.
struct Definition {
    QStringList tables;
    QStringList indexes;
    QStringList marks;
};

Definition definitionOf(const db::Dialect& d) {
    Definition def;
    def.tables = d.preamble();
    for (const Table& t : tables())
        def.tables << tableDdl(d, t, QString::fromLatin1(t.name));
    def.indexes = indexDdl(d, {});
    def.marks = d.marking({applicationId(), kSchemaVersion});
    return def;
}

// The upgrade's work on one database: each version's step is written with these.
class Upgrade {
public:
    explicit Upgrade(db::Connection& c) : c_(c), d_(c.dialect()) {}

    // Adds a table that came with a later version, with its indexes.
    void addTable(const QString& name) {
        c_.exec(tableDdl(d_, *core::schema::table(name), name));
        createIndexes(name);
    }

    // Adds a column that came with a later version; the rows there leave it empty.
    void addColumn(const QString& table, const QString& name) {
        c_.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                    .arg(quoted(table), columnDdl(d_, *core::schema::column(table, name))));
    }

    // Fills the kept stock counts from a full count of the units.
    void countStock() { units::stockcounts::mend(c_); }

    // Makes the table's indexes that the database does not have yet.
    void addMissingIndexes(const QString& table) { createIndexes(table, true); }

    // Rebuilds a table to its present description: a new table, every row
    // copied with the columns both have (keys kept, a new key column numbered
    // in the rows' stored order), the old table dropped, the new one renamed,
    // its indexes made again, and its key counter set to go on after every
    // key it ever gave, also of rows deleted since.
    void rebuild(const QString& name) {
        const Table& t = *core::schema::table(name);
        const QString fresh = name + QStringLiteral("_upgrade");
        const QStringList old = d_.columns(c_, name);
        QStringList common;
        for (const Column& c : t.columns) {
            if (old.contains(QString::fromLatin1(c.name), Qt::CaseInsensitive))
                common << quoted(QString::fromLatin1(c.name));
        }
        const Column* key = keyOf(t);
        const QString keyName = key ? QString::fromLatin1(key->name) : QString();
        const qint64 counted = key && old.contains(keyName, Qt::CaseInsensitive) ? d_.counted(c_, name, keyName) : 0;
        c_.exec(tableDdl(d_, t, fresh));
        const QString cols = common.join(QStringLiteral(", "));
        c_.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY %4")
                    .arg(quoted(fresh), cols, quoted(name), d_.storedOrder()));
        c_.exec(QStringLiteral("DROP TABLE %1").arg(quoted(name)));
        d_.rename(c_, fresh, name);
        if (key)
            d_.continueCounter(c_, name, keyName, counted);
        createIndexes(name);
    }

private:
    void createIndexes(const QString& table, bool missing = false) {
        for (const QString& ix : indexDdl(d_, table, missing))
            c_.exec(ix);
    }

    db::Connection& c_;
    const db::Dialect& d_;
};

// The steps that bring the tables of one version to the next, oldest first.
// A change of the tables adds its step at the end and raises kSchemaVersion.
struct Step {
    int to;
    void (*run)(Upgrade& u);
};

constexpr Step kSteps[] = {
    {2, [](Upgrade& u) { u.rebuild(QStringLiteral("hwxh")); }}, // models got a key
    {3, [](Upgrade& u) { u.rebuild(QStringLiteral("hwgl")); }}, // a unit's store sale number a wider range
    {4,
     [](Upgrade& u) {
         u.addTable(QStringLiteral("hwll")); // the units' history starts here
         u.addMissingIndexes(QStringLiteral("hwgl"));
     }},
    {5, [](Upgrade& u) { u.addTable(QStringLiteral("dwxx")); }}, // the company's own details, empty until entered
    {6,
     [](Upgrade& u) {
         // The stock-takes; no operator has their right until it is given.
         for (const char* t : {"pd", "pdmx", "pdsm"})
             u.addTable(QString::fromLatin1(t));
         u.addColumn(QStringLiteral("operator"), QStringLiteral("pd"));
     }},
    {7,
     [](Upgrade& u) {
         u.addTable(QStringLiteral("kcsl")); // the kept stock counts, from a full count
         u.countStock();
     }},
};

static_assert(std::size(kSteps) == kSchemaVersion - 1 && kSteps[std::size(kSteps) - 1].to == kSchemaVersion,
              "each version of the tables has its upgrade step");

// The one check that a database is this system's and of which version; the
// sentences name the file, or the server and its database.
class Marked {
public:
    Marked(db::Connection& c, const QString& target) : c_(c), target_(target) {}

    // The version of the tables; refuses a database that is not this system's.
    qint64 version() {
        const db::Dialect& d = c_.dialect();
        const std::optional<db::Marks> m = d.marks(c_);
        if (!m && !d.isFile())
            throw db::DbError(
                QStringLiteral("数据库服务器 %1 上的这个数据库中没有本系统的数据表，请先运行 velmora-newdb %2")
                    .arg(c_.fileName(), db::withoutPassword(target_)));
        if (!m || m->application != applicationId())
            throw db::DbError(
                d.isFile() ? QStringLiteral("%1 不是本系统的数据库文件").arg(target_)
                           : QStringLiteral("数据库服务器 %1 上的这个数据库不是本系统的数据库").arg(c_.fileName()));
        return m->version;
    }

    db::DbError older(qint64 version) const {
        return db::DbError(QStringLiteral("%1 (%2) 较旧，请先运行 velmora-newdb --upgrade %3 升级")
                               .arg(versionOf())
                               .arg(version)
                               .arg(db::withoutPassword(target_)));
    }
    db::DbError newer(qint64 version) const {
        return db::DbError(
            QStringLiteral("%1 (%2) 比程序 (%3) 新，不能升级").arg(versionOf()).arg(version).arg(kSchemaVersion));
    }
    db::DbError other(qint64 version) const {
        return db::DbError(
            QStringLiteral("%1 (%2) 与程序 (%3) 不符").arg(versionOf()).arg(version).arg(kSchemaVersion));
    }

private:
    QString versionOf() const {
        return c_.dialect().isFile() ? QStringLiteral("数据库文件 %1 的版本").arg(target_)
                                     : QStringLiteral("数据库服务器 %1 上的数据库版本").arg(c_.fileName());
    }

    db::Connection& c_;
    QString target_;
};

} // namespace

std::vector<QString> definition(const db::Dialect& dialect) {
    const Definition def = definitionOf(dialect);
    std::vector<QString> out(def.tables.begin(), def.tables.end());
    out.insert(out.end(), def.indexes.begin(), def.indexes.end());
    out.insert(out.end(), def.marks.begin(), def.marks.end());
    return out;
}

void createTables(db::Connection& conn, const std::function<void(db::Connection&)>& fill) {
    const db::Dialect& d = conn.dialect();
    const Definition def = definitionOf(d);
    db::Transaction tx(conn);
    // Nothing is made over tables of this system.
    QStringList ours;
    if (!d.marksTable().isEmpty())
        ours << d.marksTable();
    for (const Table& t : tables())
        ours << QString::fromLatin1(t.name);
    for (const QString& name : ours) {
        if (d.hasTable(conn, name))
            throw db::DbError(QStringLiteral("数据库 %1 中已经有数据表 %2，不会覆盖").arg(conn.fileName(), name));
    }
    for (const QString& statement : def.tables)
        conn.exec(statement);
    for (const QString& r : regions())
        conn.exec(QStringLiteral("INSERT INTO area (area_name) VALUES (?)"), {r});
    // Rows written before the indexes are made go in faster, and each index
    // is then built once from them.
    if (fill)
        fill(conn);
    for (const QString& statement : def.indexes)
        conn.exec(statement);
    if (fill)
        units::stockcounts::mend(conn); // the units it wrote, counted
    for (const QString& statement : def.marks)
        conn.exec(statement);
    tx.commit();
}

void createDatabase(const QString& path) { createDatabase(path, {}); }

void createDatabase(const QString& path, const std::function<void(db::Connection&)>& fill) {
    const db::Dialect& d = db::dialectOf(path);
    d.refuseNew(path);
    std::unique_ptr<db::Connection> conn;
    try {
        conn = d.open(path, true);
        createTables(*conn, fill);
    } catch (...) {
        // Half a database is no database: a file made here goes again.
        conn.reset();
        d.discard(path);
        throw;
    }
    d.settle(*conn);
}

int upgradeDatabase(const QString& path) {
    const db::Dialect& d = db::dialectOf(path);
    auto conn = d.open(path, false);
    Marked marked(*conn, path);
    qint64 version = marked.version();
    if (version > kSchemaVersion)
        throw marked.newer(version);
    if (version == kSchemaVersion)
        return 0;
    // All steps or none: a failure leaves the database as it was. A second
    // upgrade at the same time waits for the marks and then finds them raised.
    db::Transaction tx(*conn);
    d.lockMarks(*conn);
    version = marked.version();
    if (version > kSchemaVersion)
        throw marked.newer(version);
    if (version == kSchemaVersion)
        return 0;
    Upgrade upgrade(*conn);
    for (const Step& step : kSteps)
        if (version < step.to)
            step.run(upgrade);
    d.setVersion(*conn, kSchemaVersion);
    tx.commit();
    return static_cast<int>(version);
}

std::unique_ptr<db::Connection> openDatabase(const QString& path) {
    const db::Dialect& d = db::dialectOf(path);
    auto conn = d.open(path, false);
    Marked marked(*conn, path);
    const qint64 version = marked.version();
    if (version < kSchemaVersion)
        throw marked.older(version);
    if (version != kSchemaVersion)
        throw marked.other(version);
    d.settle(*conn);
    return conn;
}

qint64 markedVersion(db::Connection& conn, const QString& target) { return Marked(conn, target).version(); }

} // namespace files::schema
