/*
 * The velmora-newdb tool as a library call. run() answers help and version, strips the --salvage
 * and --mend flags, matches the first argument against the command table, and checks the operands'
 * count and form. It then runs the chosen command while a long busy-wait limit is in force. Each
 * command works through the schema, copies, Access import or stock-count code and prints through
 * Output. A db::Error escaping a command becomes exit code 1, a refused argument list code 2, and
 * differences found by --check code 3.
 */
#include "files/newdb.h"

#include "db/dialect.h"
#include "db/postgres.h"
#include "files/accessimport.h"
#include "files/copies.h"
#include "files/schema.h"
#include "files/server.h"
#include "units/stockcounts.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace files::newdb {

namespace {

// The exit code of a check that found differences.
constexpr int kDiffers = 3;

// How a database is named in what the tool prints: a file by its path, a
// server's database by server and name (never a password).
QString shown(const QString& target) { return db::dialectOf(target).isFile() ? target : db::serverName(target); }

// The tool's one statement may take minutes on a large database (an upgrade
// rebuilds a whole table): it waits as long as it takes, and its user can
// stop it with Ctrl+C.
class LongWaits {
public:
    // Saves the limit in force and sets 24 × 3600 × 1000 = 86,400,000 ms, a day, which still fits
    // an int.
    LongWaits() : before_(db::busyWaitLimit()) { db::setBusyWaitLimit(24 * 3600 * 1000); }
    // Restores the saved limit on any way out of the scope, including an exception unwinding out
    // of run()'s try block.
    ~LongWaits() { db::setBusyWaitLimit(before_); }
    // Not copyable, so the saved limit is put back exactly once.
    LongWaits(const LongWaits&) = delete;
    LongWaits& operator=(const LongWaits&) = delete;

private:
    int before_;
};

int create(const QStringList& operands, const Output& o) {
    // Indexing is sound only because run() has already checked that the operand count equals the
    // table's count for this command.
    const QString& target = operands[0];
    files::schema::createDatabase(target);
    o.out(QStringLiteral("已建立 %1\n").arg(shown(target)));
    return 0;
}

int upgrade(const QStringList& operands, const Output& o) {
    const QString& target = operands[0];
    // upgradeDatabase returns 0 when nothing was done, otherwise the version the database had
    // before, which selects the message below.
    const int from = files::schema::upgradeDatabase(target);
    if (from == 0)
        o.out(QStringLiteral("%1 已是当前版本（版本 %2）\n").arg(shown(target)).arg(files::schema::kSchemaVersion));
    else
        o.out(QStringLiteral("%1 已从版本 %2 升级到版本 %3\n")
                  .arg(shown(target))
                  .arg(from)
                  .arg(files::schema::kSchemaVersion));
    return 0;
}

int copy(const QStringList& operands, const Output& o) {
    const QString& file = operands[0];
    const QString& uri = operands[1];
    // A file as the target is refused with code 2 before anything is opened. The message strips
    // any password from the operand.
    if (db::dialectOf(uri).isFile()) {
        o.err(QStringLiteral("velmora-newdb: --copy 的目标必须是 postgresql:// 连接 URI，而不是 %1\n")
                  .arg(db::withoutPassword(uri)));
        return 2;
    }
    // arg(table, -10) left-justifies the table name in ten characters, so the row counts line up
    // in a column.
    for (const auto& [table, rows] : files::schema::server::copy(file, uri))
        o.out(QStringLiteral("%1 %2\n").arg(table, -10).arg(rows));
    o.out(QStringLiteral("已把 %1 复制到 %2\n").arg(file, shown(uri)));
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
    // Both operands must be files. Backup passes false and restore passes true to get the copies
    // module's refusal text.
    if (!db::dialectOf(file).isFile() || !db::dialectOf(copy).isFile()) {
        o.err(QStringLiteral("velmora-newdb: %1\n").arg(files::copies::serverRefusal(false)));
        return 2;
    }
    const auto r = files::copies::backup(file, copy);
    // printRows is shared with restore, so both commands print the per-table counts in the same
    // layout.
    printRows(r->rows, o);
    o.out(QStringLiteral("已把 %1 备份到 %2：%3 字节，完整性检查无误\n").arg(file, copy).arg(r->bytes));
    return 0;
}

int restore(const QStringList& operands, const Output& o) {
    const QString& copy = operands[0];
    const QString& file = operands[1];
    if (!db::dialectOf(file).isFile() || !db::dialectOf(copy).isFile()) {
        o.err(QStringLiteral("velmora-newdb: %1\n").arg(files::copies::serverRefusal(true)));
        return 2;
    }
    // The current time is handed to restore rather than read there.
    const auto r = files::copies::restore(copy, file, QDateTime::currentDateTime());
    printRows(r->copy.rows, o);
    // A nonzero upgradedFrom means the backup was of an older version and was raised to
    // kSchemaVersion during the restore.
    if (r->upgradedFrom)
        o.out(
            QStringLiteral("备份已从版本 %1 升级到版本 %2\n").arg(r->upgradedFrom).arg(files::schema::kSchemaVersion));
    if (!r->kept.isEmpty()) {
        // In the folder the file was named in, as it was named.
        const QString folder = QFileInfo(file).path();
        const QString name = QFileInfo(r->kept).fileName();
        o.out(QStringLiteral("被替换的 %1 保留为 %2\n")
                  .arg(file, folder == QLatin1String(".")
                                 ? name
                                 : QDir::toNativeSeparators(folder + QLatin1Char('/') + name)));
    }
    o.out(QStringLiteral("已用 %1 恢复 %2（完整性检查无误）\n").arg(copy, file));
    return 0;
}

int importAccess(const QStringList& operands, const Output& o, bool salvage) {
    const QString& file = operands[0];
    const QString& target = operands[1];
    files::access::Progress progress;
    // The callback prints one line per table as the import reports it. It captures o by reference,
    // so it may only be called while this function runs.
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
        // An empty reportFile means the report could not be written. The message then names the
        // file the report would have gone to.
        o.out(s.reportFile.isEmpty() ? QStringLiteral("转换报告没能写入 %1\n").arg(files::access::reportName(target))
                                     : QStringLiteral("转换报告：%1\n").arg(s.reportFile));
    }
    for (const QString& other : s.otherTables)
        o.out(QStringLiteral("旧文件中的数据表 %1 不属于本系统，没有转入\n").arg(other));
    // The last line gives the total rows. It adds the merged count only when some rows were
    // merged, and says the old file was left unchanged.
    o.out(QStringLiteral("已把 %1 转入 %2：共 %3 行").arg(file, shown(target)).arg(s.rows()) +
          (s.merged() ? QStringLiteral("，%1 行完全相同的行已合并").arg(s.merged()) : QString()) +
          QStringLiteral("；%1 没有改动\n").arg(file));
    return 0;
}

// The kept stock counts against a full count of the units: every difference
// said, and mended when asked.
int check(const QStringList& operands, const Output& o, bool mending) {
    const QString& target = operands[0];
    auto conn = files::schema::openDatabase(target);
    // mend returns the differences it corrected, while check only finds them. Either way the same
    // list is described line by line.
    const auto found = mending ? units::stockcounts::mend(*conn) : units::stockcounts::check(*conn);
    for (const QString& line : units::stockcounts::describe(*conn, found))
        o.out(line + QLatin1Char('\n'));
    if (found.empty()) {
        o.out(QStringLiteral("%1 的库存数与逐台清点的结果一致\n").arg(shown(target)));
        return 0;
    }
    // After a mend the differences no longer exist, so this reports success with code 0.
    if (mending) {
        o.out(QStringLiteral("已修正 %1 的 %2 处不符，库存数现与逐台清点的结果一致\n")
                  .arg(shown(target))
                  .arg(found.size()));
        return 0;
    }
    // The suggested command repeats the target, with the password removed when it is a server URI.
    o.out(QStringLiteral("%1 的库存数有 %2 处与逐台清点的结果不符，可用 velmora-newdb --check --mend %3 修正\n")
              .arg(shown(target))
              .arg(found.size())
              .arg(db::isServerUri(target) ? db::withoutPassword(target) : target));
    return kDiffers;
}

// One thing the tool does: the option that asks for it (empty for the plain
// create), the operands it takes, their names in the usage text.
struct Command {
    // Empty only for the plain create entry, which run() chooses when the first argument is not an
    // option.
    QString option;
    // The exact operand count. Any other count is refused with code 2.
    int operands;
    QString synopsis;
    // The plain form of the command. The --salvage and --mend forms are not in the table; run()
    // calls them directly.
    std::function<int(const QStringList&, const Output&)> run;
};

const std::vector<Command>& commands() {
    // Built once on first use. Create must stay first, because usage() gives the first entry the
    // "用法：" prefix.
    static const std::vector<Command> c = {
        {QString(), 1, QStringLiteral("路径|URI"), create},
        {QStringLiteral("--upgrade"), 1, QStringLiteral("路径|URI"), upgrade},
        {QStringLiteral("--copy"), 2, QStringLiteral("路径 URI"), copy},
        {QStringLiteral("--backup"), 2, QStringLiteral("路径 备份"), backup},
        {QStringLiteral("--restore"), 2, QStringLiteral("备份 路径"), restore},
        {QStringLiteral("--import-access"), 2, QStringLiteral("旧文件.mdb 路径|URI"),
         [](const QStringList& operands, const Output& o) { return importAccess(operands, o, false); }},
        {QStringLiteral("--check"), 1, QStringLiteral("路径|URI"),
         [](const QStringList& operands, const Output& o) { return check(operands, o, false); }},
    };
    return c;
}

} // namespace

QString usage() {
    QString text;
    for (const Command& c : commands())
        text += (text.isEmpty() ? QStringLiteral("用法：velmora-newdb ") : QStringLiteral("      velmora-newdb ")) +
                (c.option.isEmpty() ? QString() : c.option + QLatin1Char(' ')) + c.synopsis + QLatin1Char('\n');
    text += QStringLiteral("      velmora-newdb --help\n"
                           "      velmora-newdb --version\n"
                           "\n"
                           "  路径|URI           建立一个空的数据库：一个新的数据库文件（决不覆盖已有的文件），\n"
                           "                     或 PostgreSQL 服务器上一个空数据库中的数据表\n"
                           "  --upgrade 路径|URI 把旧版本的数据库升级到当前版本\n"
                           "  --copy 路径 URI    把数据库文件复制到服务器上的一个空数据库中\n"
                           "  --backup 路径 备份 把数据库文件复制为检查过的备份文件，工作站正在使用时也可以\n"
                           "                     （服务器上的数据库请用 pg_dump）\n"
                           "  --restore 备份 路径\n"
                           "                     没有工作站打开数据库文件时，用备份文件恢复它，\n"
                           "                     被替换的文件保留在它旁边（服务器上的数据库请用 pg_restore）\n"
                           "  --import-access [--salvage] 旧文件.mdb 路径|URI\n"
                           "                     把旧系统的 Access 文件转入一个新的数据库，每一行和每个键都保留；\n"
                           "                     旧文件只读不改。损坏的文件被拒绝；加 --salvage 时转入能读出的\n"
                           "                     每一行，读不出的写在 路径-转换报告.txt 里\n"
                           "  --check [--mend] 路径|URI\n"
                           "                     逐台清点货物，与记录的库存数（按型号和进货单位）核对，\n"
                           "                     说出每一处不符；加 --mend 时把不符之处改为清点的结果\n"
                           "  -h, --help         显示本说明\n"
                           "  -v, --version      显示版本\n"
                           "\n"
                           "路径是数据库文件的路径，URI 是 PostgreSQL 服务器上的数据库\n"
                           "（postgresql://用户@服务器/数据库）。\n"
                           "退出码：0 完成，1 失败，2 参数有误（什么也没有建立或改动），\n"
                           "3 --check 发现不符（没有修正）。\n");
    return text;
}

QString version() { return QStringLiteral("velmora-newdb 1.0\n"); }

int run(const QStringList& arguments, const Output& o) {
    // Help and version count only as the sole argument. "--help x" falls through to the loop,
    // where no entry matches "--help", and is refused as an unknown option.
    if (arguments.size() == 1 && (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h"))) {
        o.out(usage());
        return 0;
    }
    if (arguments.size() == 1 && (arguments[0] == QLatin1String("--version") || arguments[0] == QLatin1String("-v"))) {
        o.out(version());
        return 0;
    }
    const auto refuse = [&](const QString& why) {
        o.err(QStringLiteral("velmora-newdb: %1\n\n").arg(why) + usage());
        return 2;
    };
    if (arguments.isEmpty())
        return refuse(QStringLiteral("缺少参数"));
    const QString& first = arguments[0];
    // Any leading '-' marks the first argument as an option. Anything else is a create target.
    const bool option = first.startsWith(QLatin1Char('-'));
    // --salvage belongs to --import-access, anywhere after it.
    QStringList rest = arguments;
    // The flag is removed only when the first argument is --import-access, from any position after
    // it. "--salvage --import-access a b" keeps first as "--salvage" and is refused.
    const bool salvage = first == QLatin1String("--import-access") && rest.removeAll(QStringLiteral("--salvage")) > 0;
    // --mend belongs to --check, anywhere after it.
    const bool mending = first == QLatin1String("--check") && rest.removeAll(QStringLiteral("--mend")) > 0;
    for (const Command& c : commands()) {
        // With an option, only the entry with that exact option is used. Without one, only the
        // create entry is, so a non-option always reaches a command.
        if (option ? c.option != first : !c.option.isEmpty())
            continue;
        // mid(1) drops the option itself. "--check --mend x.db" leaves rest ["--check", "x.db"]
        // and operands ["x.db"].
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
            if (!db::dialectOf(a).isFile()) {
                // A non-empty fault text is the refusal, given before any connection is tried.
                if (const QString fault = db::uriFault(a); !fault.isEmpty())
                    return refuse(fault);
            }
        }
        try {
            // Stays in force for the whole command and is undone on return or throw.
            const LongWaits patient;
            // mending and salvage are true only when first matched --check or --import-access, so
            // the entry found here is always the one they belong to.
            if (mending)
                return check(operands, o, true);
            return salvage ? importAccess(operands, o, true) : c.run(operands, o);
        } catch (const db::Error& e) {
            o.err(QStringLiteral("velmora-newdb: %1\n").arg(e.text()));
            return 1;
        }
    }
    // Reached only when an option matched no entry, since a non-option always matches create.
    return refuse(QStringLiteral("未知的选项：%1").arg(db::withoutPassword(first)));
}

} // namespace files::newdb
