#include "storesales/seller.h"

#include "core/codes.h"
#include "core/schema.h"
#include "core/text.h"
#include "data/unithistory.h"
#include "units/take.h"

#include <vector>

namespace storesales {

using core::codes::kInStock;
using core::codes::kIssued;

SaleOutcome Seller::sell(const SaleRequest& r, const std::function<void()>& holdSale) {
    const QString khmc = r.store + QLatin1Char(':') + r.customer;
    // A server would match the model only up to a NUL.
    if (const QString nul = core::nulRefusal(QStringLiteral("货物型号"), r.model); !nul.isEmpty())
        return {SaleResult::Refused, 0, nul};

    // The write lock first: the choice and the update see one state of the file.
    db::Transaction t(conn_);
    // The sale is held until the commit, so a deletion at another desk either
    // comes first (and is found here) or waits and then returns this unit too.
    if (holdSale)
        holdSale();
    if (!conn_.scalar(QStringLiteral("select 1 from hwgl where hwmc = ? and if_in = ? limit 1"), {r.model, kInStock})
             .isNull()) {
        // Nothing is cut: a value too long for its column is refused by name.
        for (const auto& [column, value] : {std::pair{QStringLiteral("khmc"), khmc},
                                            {QStringLiteral("khtel"), r.tel},
                                            {QStringLiteral("khaddress"), r.address}}) {
            const QString refused = core::schema::refusal(QStringLiteral("hwgl"), column, value);
            if (!refused.isEmpty())
                return {SaleResult::Refused, 0, refused, column};
        }
    }
    const std::optional<qint64> hwid = units::takeLowestInStock(
        units_, r.model,
        {{QStringLiteral("mcid"), QStringLiteral("if_in"), QStringLiteral("khmc"), QStringLiteral("ckrq"),
          QStringLiteral("khtel"), QStringLiteral("khaddress")},
         {r.mcid, kIssued, khmc, db::Value(r.date), db::textOrNull(r.tel), db::textOrNull(r.address)}},
        core::codes::UnitEvent::StoreSale,
        data::UnitHistory::values(
            {QStringLiteral("mcid"), QStringLiteral("ckrq"), QStringLiteral("khtel"), QStringLiteral("khaddress")},
            {r.mcid, db::Value(r.date), r.tel, r.address}));
    if (!hwid)
        return {SaleResult::NoStock, 0, {}};
    t.commit();
    return {SaleResult::Sold, *hwid, {}};
}

int Seller::returnUnits(qint64 mcid) {
    std::vector<qint64> issued;
    {
        auto st = conn_.prepare(QStringLiteral("select hwid from hwgl where mcid = ? and if_in = ? order by hwid"));
        st->bindAll({mcid, kIssued});
        while (st->step())
            issued.push_back(st->value(0).toInt());
    }
    // Each only while still issued under the sale: one taken back at another desk meanwhile is left alone.
    const std::vector<qint64> returned =
        units_.updateMany(issued, {{QStringLiteral("mcid"), QStringLiteral("if_in")}, {mcid, kIssued}},
                          {{QStringLiteral("if_in")}, {kInStock}}, core::codes::UnitEvent::Return,
                          data::UnitHistory::values({QStringLiteral("mcid")}, {mcid}));
    return static_cast<int>(returned.size());
}

void Seller::takeBack(const std::vector<QString>& columns, const std::vector<db::Value>& read) {
    units::takeBackIssued(units_, {columns, read}, core::codes::UnitEvent::StoreCancel);
}

std::optional<HeldBarcode> Seller::heldElsewhere(const QString& txm, qint64 hwid) {
    auto st = conn_.prepare(
        QStringLiteral("select hwid, txm from hwgl where if_in = ? and txm = ? and hwid <> ? order by hwid limit 1"));
    st->bindAll({kIssued, txm, hwid});
    if (!st->step())
        return std::nullopt;
    return HeldBarcode{st->value(0).toInt(), st->value(1).toString()};
}

QString composedBarcodeWarning(const HeldBarcode& held) {
    return QStringLiteral("货物序号为") + QString::number(held.hwid) + QStringLiteral("条形码为") + held.txm +
           QStringLiteral("的物品已经出库，不能重复出库，请查询检查！");
}

QString fixedBarcodeWarning() { return QStringLiteral("此条形码的物品已经出库，请查询检查！"); }

} // namespace storesales
