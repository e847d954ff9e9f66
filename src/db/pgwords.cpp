/*
 * Turns libpq's English error text into the Chinese sentences that users read, while the log keeps
 * libpq's own words with passwords removed. parseFault checks the scheme, asks libpq to parse the
 * URI, scrubs the error and explains it through an ordered rule table. connectFailure first sends
 * settings refused before connecting back to that table, then picks a sentence for a failed login,
 * a missing database, a lost connection or an unreachable server.
 */
#include "db/pgwords.h"

#include "db/failures.h"
#include "db/pglibpq.h"
#include "db/pguri.h"
#include "db/postgres.h"

#include <QRegularExpression>

namespace db {
namespace pg {

QString explained(const QString& engine) {
    struct Rule {
        const char* pattern;
        const char* text; // %1, %2: the pattern's captures
    };
    // The first matching rule wins, so the port-specific integer rule must stay ahead of the
    // general one.
    static const Rule rules[] = {
        {"^invalid URI query parameter: \"(.*)\"", "没有名为 %1 的参数"},
        {"key/value separator \"=\" in URI query parameter: \"(.*)\"", "参数 %1 应写作“名称=值”"},
        {"percent-encoded", "% 后应为两位十六进制数字，且不能是 %00"},
        {"IPv6", "IPv6 地址应写在一对方括号“[ ]”中"},
        {"^unexpected character \"(.*)\" at position (\\d+)", "第 %2 个字符“%1”处应为“:”或“/”"},
        {"^invalid port number: \"(.*)\"", "端口 %1 无效"},
        {"^invalid integer value \"(.*)\" for connection option \"port\"", "端口 %1 无效"},
        {"^invalid integer value \"(.*)\" for connection option \"(.*)\"", "参数 %2 的值 %1 应为整数"},
        {"^invalid (\\S+) value: \"(.*)\"", "参数 %1 的值 %2 无效"},
        {"^could not match", "主机、地址和端口的个数不一致"},
    };
    for (const Rule& r : rules) {
        const QRegularExpression re(QString::fromUtf8(r.pattern));
        if (const auto m = re.match(engine); m.hasMatch()) {
            QString text = QString::fromUtf8(r.text);
            for (int i = 1; i <= m.lastCapturedIndex(); ++i)
                text.replace(QStringLiteral("%%1").arg(i), m.captured(i));
            return text;
        }
    }
    // Text that matches no rule still gets a generic sentence.
    return QStringLiteral("写法不对");
}

QString faultText(const QString& uri, const QString& why) {
    return QStringLiteral("数据库连接 URI %1 有误：%2").arg(clean(uri).text, why);
}

QString parseFault(const QString& uri, QString* engine) {
    // Only these two schemes reach libpq, and anything else is rejected with its own sentence.
    if (!uri.startsWith(QLatin1String("postgresql://")) && !uri.startsWith(QLatin1String("postgres://")))
        return faultText(uri, QStringLiteral("应以 postgresql:// 或 postgres:// 开头"));
    char* error = nullptr;
    const Options options(PQconninfoParse(uri.toUtf8().constData(), &error));
    // libpq's words may repeat the password, so they are scrubbed before they reach the log or the
    // user.
    const QString words = scrubbed(QString::fromUtf8(error ? error : ""), uri);
    PQfreemem(error);
    // A non-null option array means libpq could read the URI, and the empty result means no fault.
    if (options)
        return {};
    if (engine)
        *engine = words;
    return faultText(uri, explained(words));
}

QString connectFailure(const QString& uri, const QString& words, const QString& server, bool needsPassword,
                       bool again) {
    // Settings that libpq refuses before it connects are the URI's fault too.
    if (words.startsWith(QLatin1String("invalid ")) || words.startsWith(QLatin1String("could not match ")))
        return faultText(uri, explained(words));
    // The checks run in order: login first, then a missing database, then whether the connection
    // had existed before.
    const bool login = needsPassword || words.contains(QLatin1String("authentication"), Qt::CaseInsensitive) ||
                       words.contains(QLatin1String("pg_hba.conf")) || words.contains(QLatin1String("role \""));
    const bool noDatabase =
        words.contains(QLatin1String("database \"")) && words.contains(QLatin1String("does not exist"));
    return login ? QStringLiteral("数据库服务器 %1 拒绝了登录，请检查用户名和密码").arg(server)
           : noDatabase ? QStringLiteral("数据库服务器 %1 上没有这个数据库").arg(server)
           : again
               ? failures::lost(server) + QStringLiteral("，重新连接也没有成功，请检查服务器是否已启动、网络是否通畅")
               : QStringLiteral("无法连接数据库服务器 %1，请检查服务器是否已启动、网络是否通畅").arg(server);
}

} // namespace pg

// Only the sentence is wanted here, so libpq's words are not kept.
QString uriFault(const QString& uri) { return pg::parseFault(uri, nullptr); }

} // namespace db
