#pragma once

#include <QString>

// The sentence the user reads for each kind of failure, the same whichever
// engine failed; the engine's own words go to the log only.
namespace db::failures {

// The caption of a table's column ("货物名称"), or the column's name when it has none.
QString caption(const QString& table, const QString& column);

QString duplicate(const QString& field);
QString empty(const QString& field);
// A refusal of another kind by the tables' rules.
QString refused();
QString busy();
QString readOnly();
QString notADatabase(const QString& file);
QString diskFull();
// The start of every sentence on a connection that ended.
QString lost(const QString& server);
// Anything else, with the engine's code.
QString failed(const QString& code);

} // namespace db::failures
