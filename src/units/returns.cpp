#include "units/returns.h"

#include "core/codes.h"
#include "core/schema.h"
#include "core/text.h"
#include "data/tablewriter.h"

#include <QStringList>

namespace units {

using core::codes::kInStock;
using core::codes::kIssued;

namespace {

// Every column of a unit, in the table's order.
const std::vector<QString>& unitColumns() {
    static const std::vector<QString> c = [] {
        std::vector<QString> names;
        for (const core::schema::Column& col : core::schema::table(QStringLiteral("hwgl"))->columns)
            names.push_back(QString::fromLatin1(col.name));
        return names;
    }();
    return c;
}

// A cell as the file holds it: a date stays its stored text, so that the
// write compares it exactly as read.
db::Value stored(const db::Statement& st, int col) {
    switch (st.kind(col)) {
    case db::CellKind::Null: return {};
    case db::CellKind::Integer: return st.int64(col);
    case db::CellKind::Real: return st.real(col);
    case db::CellKind::Text: break;
    }
    const std::string_view t = st.utf8(col);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}
} // namespace

db::Value IssuedUnit::cell(const QString& column) const {
    for (size_t c = 0; c < columns.size() && c < cells.size(); ++c)
        if (columns[c] == column)
            return cells[c];
    return {};
}

QString notIssuedText(const QString& barcode) { return QStringLiteral("没有已出库的货物的条形码是 ") + barcode; }

QString messageFor(ReturnResult r, const QString& reason) {
    switch (r) {
    case ReturnResult::Returned: return {};
    case ReturnResult::NoDealerRight: return QStringLiteral("退经销出库的货物需要经销销售权限！");
    case ReturnResult::NoStoreRight: return QStringLiteral("退卖场销售的货物需要卖场销售权限！");
    case ReturnResult::MissingReason: return QStringLiteral("请填写退货原因！");
    case ReturnResult::UnfitReason:
        if (const QString nul = core::nulRefusal(QStringLiteral("退货原因"), reason); !nul.isEmpty())
            return nul;
        return QStringLiteral("退货原因最多%1个字符！").arg(kReasonWidth);
    case ReturnResult::Stale: return data::StaleRow().text();
    }
    return {};
}

std::optional<ReturnResult> missingRight(const IssuedUnit& unit, ReturnRights rights) {
    if (unit.soldInStore() && !rights.store)
        return ReturnResult::NoStoreRight;
    if (!unit.soldInStore() && !rights.dealer)
        return ReturnResult::NoDealerRight;
    return std::nullopt;
}

Returns::Returns(db::Connection& conn) : conn_(conn), units_(conn) {}

Returns::~Returns() = default;

std::optional<IssuedUnit> Returns::find(const QString& barcode) {
    const QString code = core::trimmed(barcode);
    if (code.isEmpty() || code.contains(QChar(0)))
        return std::nullopt;
    if (!find_) {
        QStringList select;
        for (const QString& c : unitColumns())
            select << QStringLiteral("h.") + c;
        // The store comes from the sale itself; the unit's customer column joins it to the customer's name.
        find_ = conn_.prepare(QStringLiteral("select %1, m.xsdd from hwgl h left join mcxs m on m.mcid = h.mcid "
                                             "where h.txm = ? and h.if_in = ? order by h.hwid limit 1")
                                  .arg(select.join(QStringLiteral(", "))));
    }
    find_->reset();
    find_->bindAll({code, kIssued});
    if (!find_->step()) {
        find_->reset();
        return std::nullopt;
    }
    IssuedUnit unit;
    unit.columns = unitColumns();
    const int n = static_cast<int>(unit.columns.size());
    for (int i = 0; i < n; ++i)
        unit.cells.push_back(stored(*find_, i));
    unit.store = find_->value(n).toString();
    if (unit.soldInStore() && unit.store.isEmpty()) // the sale deleted since: its name as the unit carries it
        unit.store = unit.text(QStringLiteral("khmc")).section(QLatin1Char(':'), 0, 0);
    find_->reset();
    return unit;
}

ReturnResult Returns::take(const IssuedUnit& unit, const QString& reason, ReturnRights rights) {
    if (const auto missing = missingRight(unit, rights))
        return *missing;
    const QString why = core::trimmed(reason);
    if (why.isEmpty())
        return ReturnResult::MissingReason;
    if (core::codePoints(why) > kReasonWidth || why.contains(QChar(0)))
        return ReturnResult::UnfitReason;

    // What a return empties; a store's unit also leaves its sale and its
    // customer's telephone and address, which came with the sale.
    Cells to{{QStringLiteral("if_in"), QStringLiteral("txm"), QStringLiteral("pjh"), QStringLiteral("khmc"),
              QStringLiteral("ckrq")},
             {kInStock, db::Value(), db::Value(), db::Value(), db::Value()}};
    if (unit.soldInStore()) {
        to.columns.insert(to.columns.end(),
                          {QStringLiteral("mcid"), QStringLiteral("khtel"), QStringLiteral("khaddress")});
        to.values.insert(to.values.end(), 3, db::Value());
    }
    // Every value as read, the state among them: a unit taken back, issued
    // anew or corrected at another desk in between is not found.
    try {
        units_.update({unit.columns, unit.cells}, to, core::codes::UnitEvent::CustomerReturn,
                      QStringLiteral("退货原因：") + why + QStringLiteral("；") +
                          data::UnitHistory::values(unit.columns, unit.cells, true));
    } catch (const data::StaleRow&) {
        return ReturnResult::Stale;
    }
    return ReturnResult::Returned;
}

} // namespace units
