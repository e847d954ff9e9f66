#pragma once

#include <QString>

// Who works at this desk, for the history of the units: set once at login and
// read by every record, so that no rule needs to be handed it.
namespace data::session {

// The logged-in operator's code and name (empty before a login).
void setOperator(const QString& code, const QString& name);
QString operatorCode();
QString operatorName();

// The desk: the computer's name, unless set otherwise (tests run several desks
// on one computer).
QString desk();
void setDesk(const QString& name);

} // namespace data::session
