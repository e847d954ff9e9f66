/*
 * Works on connection URIs and key=value connection strings without contacting a server. clean
 * removes every password and records each one both as written and percent-decoded. scrubbed,
 * withoutPassword and hasPassword build on clean. serverName uses libpq's own parse to name a
 * server, and falls back to the cleaned text when libpq cannot read the URI.
 */
#include "db/pguri.h"

#include "db/pglibpq.h"
#include "db/postgres.h"

#include <QUrl>

#include <cstring>

namespace db {
namespace pg {

QString describeServer(const char* host, const char* port, const char* dbname) {
    // Null and empty behave alike: a null host, port and dbname give "localhost", while host "db",
    // port "5433" and dbname "velmora" give "db:5433/velmora".
    QString h = host && *host ? QString::fromUtf8(host) : QStringLiteral("localhost");
    QString s = h;
    if (port && *port && std::strcmp(port, "5432") != 0)
        s += QLatin1Char(':') + QString::fromUtf8(port);
    if (dbname && *dbname)
        s += QLatin1Char('/') + QString::fromUtf8(dbname);
    return s;
}

const QRegularExpression& schemePattern() {
    static const QRegularExpression s(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return s;
}

Cleaned clean(const QString& text) {
    Cleaned c{text, {}};
    // An empty password is not recorded, so scrubbed never replaces an empty string.
    const auto found = [&](const QString& raw) {
        if (raw.isEmpty())
            return;
        c.passwords << raw;
        const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
        if (decoded != raw)
            c.passwords << decoded;
    };
    const auto scheme = schemePattern().match(text);
    if (!scheme.hasMatch()) {
        // A key=value connection string.
        static const QRegularExpression pair(QStringLiteral("\\bpassword\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|\\S*)\\s*"));
        for (auto it = pair.globalMatch(text); it.hasNext();)
            found(it.next().captured(1));
        c.text.remove(pair);
        return c;
    }
    // libpq's rule: the credentials end at the first "@" before any "/".
    const qsizetype start = scheme.capturedEnd();
    qsizetype at = -1;
    // The scan stops at the first "/" after the scheme, so an "@" in the path or query is not
    // taken as ending the credentials.
    for (qsizetype i = start; i < text.size() && text[i] != QLatin1Char('/'); ++i) {
        if (text[i] == QLatin1Char('@')) {
            at = i;
            break;
        }
    }
    // The "?" is searched for only after the "@", so a "?" inside the password does not split the
    // URI early.
    const qsizetype query = text.indexOf(QLatin1Char('?'), at >= 0 ? at : start);
    QString head = query < 0 ? text : text.left(query);
    if (at >= 0) {
        const qsizetype colon = head.indexOf(QLatin1Char(':'), start);
        if (colon >= 0 && colon < at) {
            found(head.mid(colon + 1, at - colon - 1));
            head.remove(colon, at - colon);
        }
    }
    c.text = head;
    if (query >= 0) {
        QStringList kept;
        for (const QString& item : text.mid(query + 1).split(QLatin1Char('&'))) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            // The key is percent-decoded and trimmed before it is compared, so an encoded spelling
            // of "password" is caught too.
            const QString key = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8()).trimmed();
            if (key == QLatin1String("password"))
                found(eq < 0 ? QString() : item.mid(eq + 1));
            else
                kept << item;
        }
        // When the password was the only parameter, the "?" is dropped as well.
        if (!kept.isEmpty())
            c.text += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    }
    return c;
}

QString scrubbed(QString engine, const QString& uri) {
    const Cleaned c = clean(uri);
    // The whole URI is replaced first. Each password, in both raw and decoded form, is then masked
    // wherever libpq repeated it.
    engine.replace(uri, c.text);
    for (const QString& p : c.passwords)
        engine.replace(p, QStringLiteral("***"));
    return engine.trimmed();
}

} // namespace pg

using pg::clean;

bool isServerUri(const QString& text) {
    return pg::schemePattern().match(text).hasMatch() && !text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

QString serverName(const QString& uri) {
    // PQconninfoParse gives null for text it cannot read, and the cleaned text is shown instead.
    const pg::Options opts(PQconninfoParse(uri.toUtf8().constData(), nullptr));
    if (!opts)
        return clean(uri).text;
    const char* host = nullptr;
    const char* port = nullptr;
    const char* dbname = nullptr;
    // libpq's option array ends at a null keyword, and options that were not given have a null
    // val.
    for (PQconninfoOption* o = opts.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        if (std::strcmp(o->keyword, "host") == 0)
            host = o->val;
        else if (std::strcmp(o->keyword, "port") == 0)
            port = o->val;
        else if (std::strcmp(o->keyword, "dbname") == 0)
            dbname = o->val;
    }
    return pg::describeServer(host, port, dbname);
}

QString withoutPassword(const QString& text) {
    // Each URI in the text ("--copy=postgresql://..." too), or the text as a connection string.
    static const QRegularExpression uri(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://\\S*"));
    // Text with no scheme anywhere is treated as one key=value connection string.
    if (!uri.match(text).hasMatch())
        return clean(text).text;
    QString out;
    qsizetype last = 0;
    for (auto it = uri.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Each URI runs only to the next whitespace, so the text around it is kept unchanged.
        out += text.mid(last, m.capturedStart() - last) + clean(m.captured()).text;
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

bool hasPassword(const QString& uri) {
    const pg::Cleaned c = clean(uri);
    return !c.passwords.isEmpty() || c.text != uri;
}

} // namespace db
