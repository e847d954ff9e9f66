#include "units/take.h"

#include "core/codes.h"

namespace units {

namespace {

// Units lost to other desks before giving up; each loss means another desk
// took one of the model in between, so this is only reached under a flood.
constexpr int kMaxAttempts = 100;

} // namespace

std::optional<qint64> takeLowestInStock(UnitRows& rows, const QString& model, const Cells& to,
                                        core::codes::UnitEvent event, const QString& content) {
    db::Connection& conn = rows.connection();
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        auto found = conn.prepare(
            QStringLiteral("select hwid, hwmc, jhid from hwgl where hwmc = ? and if_in = ? order by hwid limit 1"));
        found->bindAll({model, core::codes::kInStock});
        if (!found->step())
            return std::nullopt;
        const db::Value candidate = found->value(0);
        // Its number, its state as chosen and its place in the stock counts
        // (its code as stored and its supplier) are compared.
        const Cells read{
            {QStringLiteral("hwid"), QStringLiteral("if_in"), QStringLiteral("hwmc"), QStringLiteral("jhid")},
            {candidate, core::codes::kInStock, found->value(1), found->value(2)}};
        found.reset();
        try {
            rows.update(read, to, event, content);
            return candidate.toInt();
        } catch (const data::StaleRow&) {
            // another desk took it first: the next lowest
        }
    }
    throw db::DbError(QStringLiteral("其他用户正在出库此型号，请稍后再试"));
}

void takeBackIssued(UnitRows& rows, const Cells& read, core::codes::UnitEvent event) {
    // In the order of the columns read, as a list tells its changes; what is
    // empty already stays out of the record.
    Cells to;
    for (size_t c = 0; c < read.columns.size(); ++c) {
        const QString column = read.columns[c].toLower();
        db::Value value;
        if (column == QLatin1String("if_in"))
            value = core::codes::kInStock;
        else if (column != QLatin1String("txm") && column != QLatin1String("pjh") && column != QLatin1String("ckrq") &&
                 column != QLatin1String("khmc"))
            continue;
        if (value == read.values[c])
            continue;
        to.columns.push_back(read.columns[c]);
        to.values.push_back(value);
    }
    rows.update(read, to, event);
}

} // namespace units
