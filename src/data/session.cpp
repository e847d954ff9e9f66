/*
 * Keeps the operator and the desk in one function-local static that every caller shares; the desk
 * is looked up from the host name on its first read, unless setDesk ran before.
 */
#include "data/session.h"

#include <QSysInfo>

namespace data::session {

namespace {

struct Context {
    QString code;
    QString name;
    QString desk;
    bool deskKnown = false;
};

Context& context() {
    static Context c;
    return c;
}

} // namespace

void setOperator(const QString& code, const QString& name) {
    context().code = code;
    context().name = name;
}

QString operatorCode() { return context().code; }

QString operatorName() { return context().name; }

QString desk() {
    Context& c = context();
    // deskKnown, not an empty desk, marks the desk as set, so a name given to setDesk, even an
    // empty one, is never replaced by the host name.
    if (!c.deskKnown) {
        c.desk = QSysInfo::machineHostName();
        c.deskKnown = true;
    }
    return c.desk;
}

void setDesk(const QString& name) {
    context().desk = name;
    context().deskKnown = true;
}

} // namespace data::session
