// A server's refusal (its SQLSTATE and the fields it names) as the sentence
// the file engine gives for the same refusal. Plain text work.
#pragma once

#include "db/errors.h"

#include <QString>

namespace db::pg {

struct Refusal {
    QString text;
    DbErrorKind kind = DbErrorKind::Other;
};

// The sentence and kind for a statement's failure by its SQLSTATE; the
// constraint, table, column and detail fields name what was refused. A
// cancelled statement (57014) reads as a busy database here: the connection
// tells a wait it stopped itself apart before it asks.
Refusal refusal(const QString& state, const QString& constraint, const QString& table, const QString& column,
                const QString& detail);

} // namespace db::pg
