#include "files/newdb.h"

#include "db/postgres.h"
#include "files/accessimport.h"
#include "files/copies.h"
#include "files/schema.h"
#include "files/server.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace files::newdb {

namespace {

// How a database is named in what the tool prints: a file by its path, a
// server's database by server and name (never a password).
QString shown(const QString& target) { return db::isServerUri(target) ? db::serverName(target) : target; }

// The tool's one statement may take minutes on a large database (an upgrade
// rebuilds a whole table): it waits as long as it takes, and its user can
// stop it with Ctrl+C.
class LongWaits {
public:
    LongWaits() : before_(db::busyWaitLimit()) { db::setBusyWaitLimit(24 * 3600 * 1000); }
    ~LongWaits() { db::setBusyWaitLimit(before_); }
    LongWaits(const LongWaits&) = delete;
    LongWaits& operator=(const LongWaits&) = delete;

private:
    int before_;
};

int create(const QStringList& operands, const Output& o) {
    const QString& target = operands[0];
    files::schema::createDatabase(target);
    o.out(QStringLiteral("created %1\n").arg(shown(target)));
    return 0;
}

int upgrade(const QStringList& operands, const Output& o) {
    const QString& target = operands[0];
    const int from = files::schema::upgradeDatabase(target);
    if (from == 0)
        o.out(QStringLiteral("%1 is up to date (version %2)\n").arg(shown(target)).arg(files::schema::kSchemaVersion));
    else
        o.out(QStringLiteral("upgraded %1 from version %2 to %3\n")
                  .arg(shown(target))
                  .arg(from)
                  .arg(files::schema::kSchemaVersion));
    return 0;
}

int copy(const QStringList& operands, const Output& o) {
    const QString& file = operands[0];
    const QString& uri = operands[1];
    if (!db::isServerUri(uri)) {
        o.err(QStringLiteral("velmora-newdb: --copy 的目标必须是 postgresql:// 连接 URI，而不是 %1\n")
                  .arg(db::withoutPassword(uri)));
        return 2;
    }
    for (const auto& [table, rows] : files::schema::server::copy(file, uri))
        o.out(QStringLiteral("%1 %2\n").arg(table, -10).arg(rows));
    o.out(QStringLiteral("copied %1 to %2\n").arg(file, shown(uri)));
    return 0;
}

// Each table of a copy with its rows, as the tool prints them.
void printRows(const std::vector<std::pair<QString, qint64>>& rows, const Output& o) {
    for (const auto& [table, count] : rows)
        o.out(QStringLiteral("%1 %2\n").arg(table, -10).arg(count));
}

int backup(const QStringList& operands, const Output& o) {
    const QString& file = operands[0];
    const QString& copy = operands[1];
    if (db::isServerUri(file) || db::isServerUri(copy)) {
        o.err(QStringLiteral("velmora-newdb: %1\n").arg(files::copies::serverRefusal(false)));
        return 2;
    }
    const auto r = files::copies::backup(file, copy);
    printRows(r->rows, o);
    o.out(QStringLiteral("backed up %1 to %2: %3 bytes, integrity_check ok\n").arg(file, copy).arg(r->bytes));
    return 0;
}

int restore(const QStringList& operands, const Output& o) {
    const QString& copy = operands[0];
    const QString& file = operands[1];
    if (db::isServerUri(file) || db::isServerUri(copy)) {
        o.err(QStringLiteral("velmora-newdb: %1\n").arg(files::copies::serverRefusal(true)));
        return 2;
    }
    const auto r = files::copies::restore(copy, file, QDateTime::currentDateTime());
    printRows(r->copy.rows, o);
    if (r->upgradedFrom)
        o.out(QStringLiteral("upgraded the copy from version %1 to %2\n")
                  .arg(r->upgradedFrom)
                  .arg(files::schema::kSchemaVersion));
    if (!r->kept.isEmpty()) {
        // In the folder the file was named in, as it was named.
        const QString folder = QFileInfo(file).path();
        const QString name = QFileInfo(r->kept).fileName();
        o.out(QStringLiteral("kept the replaced %1 as %2\n")
                  .arg(file, folder == QLatin1String(".")
                                 ? name
                                 : QDir::toNativeSeparators(folder + QLatin1Char('/') + name)));
    }
    o.out(QStringLiteral("restored %1 to %2 (integrity_check ok)\n").arg(copy, file));
    return 0;
}

int importAccess(const QStringList& operands, const Output& o, bool salvage) {
    const QString& file = operands[0];
    const QString& target = operands[1];
    files::access::Progress progress;
    progress.table = [&](const files::access::TableCount& t) {
        QString line = QStringLiteral("%1 %2").arg(t.table, -10).arg(t.rows);
        if (t.merged)
            line += QStringLiteral("（另有 %1 行与前面的行完全相同，合并为一行）").arg(t.merged);
        o.out(line + QLatin1Char('\n'));
    };
    files::access::Options options;
    options.salvage = salvage;
    const files::access::Summary s = files::access::importAccess(file, target, progress, options);
    if (salvage) {
        o.out(s.report());
        o.out(s.reportFile.isEmpty() ? QStringLiteral("转换报告没能写入 %1\n").arg(files::access::reportName(target))
                                     : QStringLiteral("转换报告：%1\n").arg(s.reportFile));
    }
    for (const QString& other : s.otherTables)
        o.out(QStringLiteral("旧文件中的数据表 %1 不属于本系统，没有转入\n").arg(other));
    o.out(QStringLiteral("imported %1 into %2: %3 rows").arg(file, shown(target)).arg(s.rows()) +
          (s.merged() ? QStringLiteral(", %1 identical rows merged").arg(s.merged()) : QString()) +
          QStringLiteral("; %1 is unchanged\n").arg(file));
    return 0;
}

// One thing the tool does: the option that asks for it (empty for the plain
// create), the operands it takes, their names in the usage text.
struct Command {
    QString option;
    int operands;
    QString synopsis;
    std::function<int(const QStringList&, const Output&)> run;
};

const std::vector<Command>& commands() {
    static const std::vector<Command> c = {
        {QString(), 1, QStringLiteral("PATH|URI"), create},
        {QStringLiteral("--upgrade"), 1, QStringLiteral("PATH|URI"), upgrade},
        {QStringLiteral("--copy"), 2, QStringLiteral("PATH URI"), copy},
        {QStringLiteral("--backup"), 2, QStringLiteral("PATH COPY"), backup},
        {QStringLiteral("--restore"), 2, QStringLiteral("COPY PATH"), restore},
        {QStringLiteral("--import-access"), 2, QStringLiteral("OLD.mdb PATH|URI"),
         [](const QStringList& operands, const Output& o) { return importAccess(operands, o, false); }},
    };
    return c;
}

} // namespace

QString usage() {
    QString text;
    for (const Command& c : commands())
        text += (text.isEmpty() ? QStringLiteral("usage: velmora-newdb ") : QStringLiteral("       velmora-newdb ")) +
                (c.option.isEmpty() ? QString() : c.option + QLatin1Char(' ')) + c.synopsis + QLatin1Char('\n');
    text += QStringLiteral("       velmora-newdb --help\n"
                           "\n"
                           "  PATH|URI           creates an empty database: a new file (never overwrites one),\n"
                           "                     or the tables in an empty database on a PostgreSQL server\n"
                           "  --upgrade PATH|URI brings a database of an older version to the present one\n"
                           "  --copy PATH URI    copies a database file into an empty database on a server\n"
                           "  --backup PATH COPY makes COPY, a checked copy of the file PATH, also while desks\n"
                           "                     work on it (a server's database: pg_dump)\n"
                           "  --restore COPY PATH\n"
                           "                     puts COPY back as PATH when no desk has PATH open, keeping\n"
                           "                     the file it replaces beside it (a server's database: pg_restore)\n"
                           "  --import-access [--salvage] OLD.mdb PATH|URI\n"
                           "                     brings the old system's Access file over into a new database,\n"
                           "                     every row and key kept; the old file is only read. A damaged\n"
                           "                     file is refused; with --salvage every row that can be read\n"
                           "                     comes over and PATH-转换报告.txt lists what did not\n"
                           "\n"
                           "PATH names a database file, URI a database on a PostgreSQL server\n"
                           "(postgresql://user@server/database).\n");
    return text;
}

int run(const QStringList& arguments, const Output& o) {
    if (arguments.size() == 1 && (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h"))) {
        o.out(usage());
        return 0;
    }
    const auto refuse = [&](const QString& why) {
        o.err(QStringLiteral("velmora-newdb: %1\n\n").arg(why) + usage());
        return 2;
    };
    if (arguments.isEmpty())
        return refuse(QStringLiteral("缺少参数"));
    const QString& first = arguments[0];
    const bool option = first.startsWith(QLatin1Char('-'));
    // --salvage belongs to --import-access, anywhere after it.
    QStringList rest = arguments;
    const bool salvage = first == QLatin1String("--import-access") && rest.removeAll(QStringLiteral("--salvage")) > 0;
    for (const Command& c : commands()) {
        if (option ? c.option != first : !c.option.isEmpty())
            continue;
        const QStringList operands = option ? rest.mid(1) : rest;
        if (operands.size() != c.operands)
            return refuse(QStringLiteral("%1 需要 %2 个参数：%3")
                              .arg(option ? first : QStringLiteral("velmora-newdb"))
                              .arg(c.operands)
                              .arg(c.synopsis));
        for (const QString& a : operands) {
            // A name that looks like an option is a mistyped option, not a file to make.
            if (a.startsWith(QLatin1Char('-')))
                return refuse(QStringLiteral("未知的选项：%1").arg(db::withoutPassword(a)));
            // A URI libpq cannot read is refused before anything is tried.
            if (db::isServerUri(a)) {
                if (const QString fault = db::uriFault(a); !fault.isEmpty())
                    return refuse(fault);
            }
        }
        try {
            const LongWaits patient;
            return salvage ? importAccess(operands, o, true) : c.run(operands, o);
        } catch (const db::Error& e) {
            o.err(QStringLiteral("velmora-newdb: %1\n").arg(e.text()));
            return 1;
        }
    }
    return refuse(QStringLiteral("未知的选项：%1").arg(db::withoutPassword(first)));
}

} // namespace files::newdb
