// libpq's words, which the log keeps, as the sentences a desk reads.
#pragma once

#include <QString>

namespace db::pg {

// libpq's words for a fault of a URI, as the user reads them (after "有误：").
QString explained(const QString& engine);

// "数据库连接 URI ... 有误：why", the URI shown without its password.
QString faultText(const QString& uri, const QString& why);

// The URI's own fault, and libpq's words for it (for the log); empty when it can be read.
QString parseFault(const QString& uri, QString* engine);

// The sentence for a connection that could not be made to `server`, from
// libpq's words (passwords already taken out). needsPassword: libpq says the
// server asked for one; again: the connection before it ended.
QString connectFailure(const QString& uri, const QString& words, const QString& server, bool needsPassword, bool again);

} // namespace db::pg
