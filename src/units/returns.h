#pragma once

#include "db/connection.h"
#include "units/rows.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace units {

// An issued unit as it was found by its bar code: every column of hwgl as the
// file holds it (a date as its stored text), so that taking it back goes ahead
// only while the unit is still exactly so.
struct IssuedUnit {
    std::vector<QString> columns;
    db::Params cells;
    QString store; // the store of its sale, for a unit sold in a store

    db::Value cell(const QString& column) const;
    qint64 hwid() const { return cell(QStringLiteral("hwid")).toInt(); }
    QString text(const QString& column) const { return cell(column).toString(); }
    // Sold under a store sale, rather than issued to a dealer's customer.
    bool soldInStore() const { return !cell(QStringLiteral("mcid")).isNull(); }
};

// The rights of the operator that decide which units they may take back: a
// unit issued to a dealer's customer needs 经销销售, one sold in a store 卖场销售.
struct ReturnRights {
    bool dealer = false;
    bool store = false;
};

// The message for a bar code that no issued unit carries.
QString notIssuedText(const QString& barcode);

enum class ReturnResult { Returned, NoDealerRight, NoStoreRight, MissingReason, UnfitReason, Stale };

// What the window says for a refused return (empty for Returned).
QString messageFor(ReturnResult r, const QString& reason = {});

// The right the unit needs that the operator lacks, if any.
std::optional<ReturnResult> missingRight(const IssuedUnit& unit, ReturnRights rights);

// Units that customers bring back, found by their bar code and put back into
// stock. Its statements are prepared once for a day of scans.
class Returns {
public:
    explicit Returns(db::Connection& conn);
    ~Returns();
    Returns(const Returns&) = delete;
    Returns& operator=(const Returns&) = delete;

    // The issued unit carrying the bar code (trimmed, letter case ignored); of
    // several (a store sale only warns of a bar code issued twice), the lowest number.
    std::optional<IssuedUnit> find(const QString& barcode);

    // Puts the unit back into stock: state 入, bar code, bill, customer and
    // issue date emptied; a unit sold in a store also leaves its sale (its
    // number, and the telephone and address that came with it, emptied). One
    // transaction: the unit is found by its number and every value read, so
    // one changed at another desk since is left alone (Stale); the history
    // records 退货 with the reason and every value the unit had. The reason is
    // trimmed; nothing is written unless the result is Returned.
    ReturnResult take(const IssuedUnit& unit, const QString& reason, ReturnRights rights);

private:
    db::Connection& conn_;
    UnitRows units_;
    std::unique_ptr<db::Statement> find_;
};

// The longest reason taken.
constexpr int kReasonWidth = 100;

} // namespace units
