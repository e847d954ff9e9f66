// libpq's objects as owned values, and the server's type numbers as the
// program reads them. Only the PostgreSQL engine's files include libpq-fe.h.
#pragma once

#include "db/connection.h"

#include <libpq-fe.h>
#include <memory>

namespace db::pg {

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct ConnFree {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Handle = std::unique_ptr<PGconn, ConnFree>;

struct OptionsFree {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// Type numbers of the built-in types the program reads (pg_type.oid).
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

inline CellKind kindOf(Oid t) {
    switch (t) {
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid: return CellKind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric: return CellKind::Real;
    default: return CellKind::Text;
    }
}

inline FieldType fieldOf(Oid t) {
    switch (kindOf(t)) {
    case CellKind::Integer: return FieldType::Integer;
    case CellKind::Real: return FieldType::Real;
    default: break;
    }
    if (t == kDate || t == kTimestamp || t == kTimestampTz)
        return FieldType::DateTime;
    return FieldType::Text; // text, citext and the rest arrive as text
}

} // namespace db::pg
