// Connection URIs and their passwords: plain text work, no server needed.
// The functions callers use are declared in db/postgres.h.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace db::pg {

// "scheme://" at the start of a text.
const QRegularExpression& schemePattern();

// A text with its passwords taken out, and the passwords as written and decoded.
struct Cleaned {
    QString text;
    QStringList passwords;
};

// Takes the passwords out of a URI (after the user name or as a parameter)
// or of a key=value connection string.
Cleaned clean(const QString& text);

// libpq's own words with the URI's password taken out, for the log.
QString scrubbed(QString engine, const QString& uri);

// A server as messages show it: "localhost" for no host, the port only when
// it is not the usual one, then the database ("server:5433/velmora").
QString describeServer(const char* host, const char* port, const char* dbname);

} // namespace db::pg
