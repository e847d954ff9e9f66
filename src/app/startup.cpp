/*
 * These start-up helpers run before the application object exists. ownArguments removes the
 * options Qt's application consumes, so parseStart sees only the program's own. In parseStart the
 * database comes from the schema's default file name, is overridden by the environment value, and
 * is overridden again by --database. anchored makes a relative database file absolute, and
 * missingFileText builds the message for a database file that is absent. helpText and versionText
 * supply the printed texts.
 */
#include "app/startup.h"

#include "core/schema.h"
#include "db/dialect.h"
#include "db/postgres.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace app {

StartOptions parseStart(const QStringList& arguments, const QString& environment) {
    StartOptions o;
    // A later --database overrides this; given twice, the last one wins.
    o.database = environment.isEmpty() ? core::schema::fileName() : environment;
    o.named = !environment.isEmpty();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
            o.version = true;
        } else if (a == QLatin1String("--database")) {
            // A missing or empty value stops parsing at once with an error, and the arguments
            // after it are not read.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                o.error = QStringLiteral("--database 后面缺少数据库（文件路径或 postgresql:// 连接 URI）");
                return o;
            }
            o.database = arguments[++i];
            o.named = true;
        } else if (a.startsWith(QLatin1String("--database="))) {
            // 11 is the length of "--database=".
            o.database = a.mid(11);
            o.named = true;
        } else if (a == QLatin1String("--user-data")) {
            o.userData = true;
        } else {
            // The first unknown argument ends parsing; help and version flags already seen stay
            // set in the returned options.
            o.error =
                (a.startsWith(QLatin1Char('-')) ? QStringLiteral("未知的选项：%1") : QStringLiteral("多余的参数：%1"))
                    .arg(db::withoutPassword(a));
            return o;
        }
    }
    return o;
}

QStringList ownArguments(const QStringList& arguments) {
    // The options QGuiApplication and QApplication read and remove, with one
    // dash or two; those of the first list take the next argument as value.
    static const QStringList withValue = {
        QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("geometry"),
        QStringLiteral("title"),
        QStringLiteral("icon"),
        QStringLiteral("display"),
        QStringLiteral("session"),
        QStringLiteral("style"),
        QStringLiteral("stylesheet"),
        QStringLiteral("name"),
    };
    static const QStringList flags = {QStringLiteral("reverse"),     QStringLiteral("testability"),
                                      QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                      QStringLiteral("dograb"),      QStringLiteral("sync")};
    static const QStringList joined = {QStringLiteral("style="), QStringLiteral("stylesheet="),
                                       QStringLiteral("qmljsdebugger=")};
    QStringList own;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Both "-x" and "--x" yield the name "x"; a plain word, a lone "-" or "--" yields an empty
        // name and is kept.
        const QString name = a.startsWith(QLatin1String("--")) ? a.mid(2)
                             : a.startsWith(QLatin1Char('-'))  ? a.mid(1)
                                                               : QString();
        if (name.isEmpty()) {
            own << a;
        } else if (withValue.contains(name)) {
            // The value is dropped too: ["-style", "fusion", "--database", "a.db"] becomes
            // ["--database", "a.db"].
            ++i; // its value
        } else if (!flags.contains(name) &&
                   std::none_of(joined.begin(), joined.end(), [&](const QString& j) { return name.startsWith(j); })) {
            // Unknown dashed options are kept so that parseStart can report them; "--style=fusion"
            // is dropped through the "style=" prefix.
            own << a;
        }
    }
    return own;
}

QString helpText() {
    return QStringLiteral(
        "用法：velmora [--user-data] [--database 数据库]\n"
        "\n"
        "Velmora 货物出入库管理。\n"
        "\n"
        "  --database 数据库  要打开的数据库：SQLite 数据库文件的路径，或 PostgreSQL\n"
        "                     服务器上的数据库，写作 libpq 连接 URI，例如\n"
        "                     postgresql://desk1@server/velmora（~/.pgpass、PGSERVICE、\n"
        "                     sslmode 等 libpq 的约定照常适用）。\n"
        "                     不指定时用环境变量 VELMORA_DATABASE，再不指定时用当前目录中的 ck.mdb。\n"
        "  --user-data        在用户的数据文件夹（$XDG_DATA_HOME/velmora，默认为\n"
        "                     ~/.local/share/velmora，没有时建立）中运行，桌面菜单就这样启动。\n"
        "                     没有指定数据库时，用第一次启动时选定的数据库，或数据文件夹中的\n"
        "                     ck.mdb；都没有时先让你选择：新建数据库、打开已有的数据库文件、\n"
        "                     转换旧系统的 Access 文件或连接数据库服务器，选择记在\n"
        "                     ~/.config/velmora/velmora.conf 中。\n"
        "  -h, --help         显示本说明\n"
        "  -v, --version      显示版本\n"
        "\n"
        "多个工作站共用一个数据库时，请用 PostgreSQL 服务器（先运行 velmora-newdb URI 建表），\n"
        "不要通过网络共享文件夹共用 ck.mdb。\n");
}

QString versionText() {
    return QStringLiteral("Velmora 1.0\n数据库：SQLite 文件（默认 ck.mdb），或用 --database postgresql://... "
                          "（或环境变量 VELMORA_DATABASE）连接 PostgreSQL 服务器\n");
}

QString anchored(const QString& database) {
    // Unchanged are an empty value, a server dialect, a file: URI and an absolute path. With
    // /home/u as the working folder, "data/../ck.mdb" becomes "/home/u/ck.mdb".
    if (database.isEmpty() || !db::dialectOf(database).isFile() || database.startsWith(QLatin1String("file:")) ||
        QFileInfo(database).isAbsolute())
        return database;
    return QDir::cleanPath(QDir::current().absoluteFilePath(database));
}

namespace {

// A path as a shell takes it: quoted when it holds anything but plain characters.
QString shellWord(const QString& path) {
    // Word characters (Unicode ones, with this option) and . / + , : @ % = - need no quoting;
    // "/tmp/ck.mdb" comes back as it is.
    static const QRegularExpression plain(QStringLiteral("^[\\w./+,:@%=-]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (plain.match(path).hasMatch())
        return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == u'\\' || c == u'"' || c == u'$' || c == u'`')
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString missingFileText(const QString& database) {
    if (!db::dialectOf(database).isFile())
        return {};
    // A file: URI is turned into a local path before its existence is checked.
    const QString file = database.startsWith(QLatin1String("file:")) ? QUrl(database).toLocalFile() : database;
    const QFileInfo info(file);
    // Empty also for an empty path, so the caller falls back to its own failure text.
    if (file.isEmpty() || info.exists())
        return {};
    const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
    // Names the folder and the file separately, then gives the command with the absolute path made
    // ready for a shell.
    return QStringLiteral(
               "数据+库连接失败！\n在文件夹 %1 中没有找到数据库文件 %2。新建一个空的数据库文件请运行：velmora-newdb %3")
        .arg(QDir::toNativeSeparators(info.absolutePath()), info.fileName(), shellWord(path));
}

} // namespace app
