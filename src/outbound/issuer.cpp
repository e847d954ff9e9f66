#include "outbound/issuer.h"

#include "core/codes.h"
#include "core/schema.h"
#include "core/text.h"
#include "data/tablewriter.h"
#include "data/unithistory.h"
#include "db/dates.h"
#include "units/take.h"

namespace outbound {

using core::codes::kInStock;
using core::codes::kIssued;

QString messageFor(IssueResult r) {
    switch (r) {
    case IssueResult::Issued: return {};
    case IssueResult::MissingModel: return QStringLiteral("请选择一种货物型号!");
    case IssueResult::DuplicateBarcode: return QStringLiteral("此条形码的物品已经出库，请查询检查！");
    case IssueResult::MissingCustomer: return QStringLiteral("请填写客户名称！");
    case IssueResult::NoStock: return QStringLiteral("仓库库存里没有此型号物品！");
    case IssueResult::Unfit: return {}; // the refusal names the entry itself
    }
    return {};
}

IssueOutcome Issuer::issue(const IssueRequest& r) {
    // Blanks count as a model: the text is matched as typed and then finds nothing.
    if (r.model.isEmpty())
        return {IssueResult::MissingModel};

    const QString barcode = core::trimmed(r.barcode);
    const QString customer = core::trimmed(r.customer);
    const QString bill = core::trimmed(r.bill);
    const QString remark = core::trimmed(r.remark);
    if (!db::dates::inRange(r.date))
        return {IssueResult::Unfit, 0, QStringLiteral("出库日期不是有效的日期！"), QStringLiteral("ckrq")};
    // Nothing is cut: an entry longer than its column is refused by name.
    const std::pair<const char*, const QString*> entries[] = {
        {"hwmc", &r.model}, {"txm", &barcode}, {"pjh", &bill}, {"khmc", &customer}, {"remark", &remark}};
    for (const auto& [column, text] : entries) {
        const QString why = core::schema::refusal(QStringLiteral("hwgl"), QString::fromLatin1(column), *text);
        if (!why.isEmpty())
            return {IssueResult::Unfit, 0, why, QString::fromLatin1(column)};
    }

    // The write lock is taken first, so the checks and the update see one state
    // of the file that no other instance can change in between. On a server,
    // where desks write side by side, the desks issuing one bar code take turns.
    db::Transaction t(conn_);
    if (!barcode.isEmpty()) {
        conn_.serialize(QStringLiteral("hwgl.txm:") + barcode.toLower());
        const db::Value taken = conn_.scalar(
            QStringLiteral("select hwid from hwgl where txm = ? and if_in = ? limit 1"), {barcode, kIssued});
        if (!taken.isNull())
            return {IssueResult::DuplicateBarcode};
    }
    if (customer.isEmpty())
        return {IssueResult::MissingCustomer};

    const std::optional<qint64> hwid = units::takeLowestInStock(
        units_, r.model,
        {{QStringLiteral("if_in"), QStringLiteral("txm"), QStringLiteral("pjh"), QStringLiteral("remark"),
          QStringLiteral("ckrq"), QStringLiteral("khmc"), QStringLiteral("mcid")},
         {kIssued, db::textOrNull(barcode), db::textOrNull(bill), db::textOrNull(remark), db::Value(r.date), customer,
          db::Value()}},
        core::codes::UnitEvent::Issue,
        data::UnitHistory::values({QStringLiteral("ckrq"), QStringLiteral("remark")},
                                  {db::Value(r.date), db::textOrNull(remark)}));
    if (!hwid)
        return {IssueResult::NoStock};
    t.commit();
    return {IssueResult::Issued, *hwid};
}

const QStringList& Issuer::checkedColumns() {
    static const QStringList c = {QStringLiteral("txm"), QStringLiteral("pjh"), QStringLiteral("khmc"),
                                  QStringLiteral("ckrq"), QStringLiteral("remark")};
    return c;
}

bool Issuer::cancel(const IssuedUnit& unit) {
    const QStringList& columns = checkedColumns();
    db::Transaction t(conn_);
    // What is taken back, as the history tells it: the values the list showed,
    // or else those the file holds now; the update goes ahead only while the
    // unit still holds them.
    db::Params read = unit.read;
    if (read.size() < static_cast<size_t>(columns.size())) {
        auto st =
            conn_.prepare(QStringLiteral("select %1 from hwgl where hwid = ?").arg(columns.join(QStringLiteral(", "))));
        st->bindAll({unit.hwid});
        if (!st->step())
            return false;
        read.clear();
        for (int i = 0; i < columns.size(); ++i) {
            // As stored, a date as its text, as a list holds what it read.
            const auto text = st->utf8(i);
            read.push_back(st->kind(i) == db::CellKind::Null
                               ? db::Value()
                               : db::Value(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
        }
    }
    // Found by its number, its state and the values read; in the order of
    // the unit's columns, as a list tells its changes.
    units::Cells cells{{QStringLiteral("hwid"), QStringLiteral("txm"), QStringLiteral("ckrq"), QStringLiteral("if_in"),
                        QStringLiteral("khmc"), QStringLiteral("pjh"), QStringLiteral("remark")},
                       {unit.hwid, read[0], read[3], kIssued, read[2], read[1], read[4]}};
    try {
        units::takeBackIssued(units_, cells, core::codes::UnitEvent::CancelIssue);
    } catch (const data::StaleRow&) {
        return false;
    }
    t.commit();
    return true;
}

} // namespace outbound
