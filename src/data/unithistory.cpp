#include "data/unithistory.h"

#include "core/schema.h"
#include "core/text.h"
#include "data/session.h"
#include "db/dates.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace data {

using core::codes::UnitEvent;

namespace {

// The record's columns taken from the unit, after what the recorder sets itself.
const QString kInsert = QStringLiteral("INSERT INTO hwll (czsj, op_code, op_name, gzz, cz, nr, hwid, hwmc, txm, pjh, "
                                       "khmc, if_in) ");
const QString kFromUnits =
    QStringLiteral("SELECT ?, ?, ?, ?, ?, ?, hwid, hwmc, txm, pjh, khmc, if_in FROM hwgl WHERE hwid ");
constexpr int kCommon = 6; // values bound before the units' own

// Columns of a unit that a record holds in columns of its own.
bool heldByRecord(const QString& column) {
    for (const char* c : {"hwid", "hwmc", "txm", "pjh", "khmc", "if_in"})
        if (column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// What the recorder composes (names, the content) is cut to its column: a
// label too long must not refuse the change of the unit itself. In practice
// they fit; the content's column holds every value of a unit twice over.
db::Value fitted(const QString& text, const char* column) {
    if (text.isEmpty())
        return {};
    const int width = core::schema::width(QStringLiteral("hwll"), QString::fromLatin1(column));
    if (core::codePoints(text) <= width)
        return text;
    QString cut;
    int n = 0;
    for (qsizetype i = 0; i < text.size() && n < width - 1; ++i, ++n) {
        cut += text[i];
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            cut += text[++i];
    }
    return cut + QChar(0x2026);
}

QString caption(const QString& column) {
    const core::schema::Column* c = core::schema::column(QStringLiteral("hwgl"), column.toLower());
    return c ? c->text() : column;
}

bool isDateColumn(const QString& column) {
    const core::schema::Column* c = core::schema::column(QStringLiteral("hwgl"), column.toLower());
    return c && c->kind == core::schema::Kind::Date;
}

// A value as the content shows it: dates in the stored form, whatever the
// desk's date format, without the time of day when it is midnight.
QString shown(const QString& column, const db::Value& v) {
    const auto day = [](const QDateTime& dt) {
        const QString s = db::dates::toStorage(dt);
        return dt.time() == QTime(0, 0) ? s.left(10) : s;
    };
    if (const QDateTime* dt = v.ifDateTime())
        return dt->isValid() ? day(*dt) : QString();
    if (const QString* t = v.ifText()) {
        if (isDateColumn(column))
            if (const auto dt = db::dates::fromStorage(*t))
                return day(*dt);
        return *t;
    }
    return v.toString();
}

QString orEmpty(const QString& text) { return text.isEmpty() ? QStringLiteral("（空）") : text; }

const QString kSeparator = QStringLiteral("；");

} // namespace

UnitHistory::UnitHistory(db::Connection& conn) : conn_(conn) {}

UnitHistory::~UnitHistory() = default;

db::Params UnitHistory::common(UnitEvent event, const QString& content) const {
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return {now,
            fitted(session::operatorCode(), "op_code"),
            fitted(session::operatorName(), "op_name"),
            fitted(session::desk(), "gzz"),
            core::codes::eventText(event),
            fitted(content, "nr")};
}

void UnitHistory::record(UnitEvent event, qint64 hwid, const QString& content) {
    if (!one_)
        one_ = conn_.prepare(kInsert + kFromUnits + QStringLiteral("= ?"));
    one_->reset();
    one_->bindAll(common(event, content));
    one_->bind(kCommon + 1, hwid);
    one_->step();
    one_->reset();
    if (conn_.changes() != 1)
        throw db::DbError(QStringLiteral("货物序号 %1 不存在，无法记录履历").arg(hwid));
}

void UnitHistory::record(UnitEvent event, const std::vector<qint64>& hwids, const QString& content) {
    if (hwids.empty())
        return;
    // Within the oldest limit of bound values a statement may have.
    constexpr size_t kPerStatement = 999 - kCommon;
    const db::Params shared = common(event, content);
    for (size_t done = 0; done < hwids.size();) {
        const size_t rows = std::min(kPerStatement, hwids.size() - done);
        // A batch of units comes in statements of one size: that one is kept.
        if (!many_ || static_cast<int>(rows) != manyRows_) {
            many_ =
                conn_.prepare(kInsert + kFromUnits + QStringLiteral("IN (") +
                              QStringList(static_cast<qsizetype>(rows), QStringLiteral("?")).join(QLatin1Char(',')) +
                              QStringLiteral(") ORDER BY hwid"));
            manyRows_ = static_cast<int>(rows);
        }
        db::Statement* st = many_.get();
        st->reset();
        st->bindAll(shared);
        for (size_t i = 0; i < rows; ++i)
            st->bind(kCommon + 1 + static_cast<int>(i), hwids[done + i]);
        st->step();
        st->reset();
        if (conn_.changes() != static_cast<int>(rows))
            throw db::DbError(QStringLiteral("有货物不存在，无法记录履历"));
        done += rows;
    }
}

void UnitHistory::recordDeleted(const std::vector<QString>& columns, const std::vector<db::Value>& cells) {
    const auto cell = [&](const char* name) {
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return cells[c];
        return db::Value();
    };
    db::Params params = common(UnitEvent::Deletion, values(columns, cells, true));
    for (const char* c : {"hwid", "hwmc", "txm", "pjh", "khmc", "if_in"})
        params.push_back(cell(c));
    conn_.exec(kInsert + QStringLiteral("VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), params);
}

QString UnitHistory::changes(const std::vector<QString>& columns, const std::vector<db::Value>& before,
                             const std::vector<db::Value>& after, const std::vector<bool>& changed) {
    QStringList parts;
    for (size_t c = 0; c < columns.size() && c < before.size() && c < after.size() && c < changed.size(); ++c) {
        if (!changed[c])
            continue;
        parts << caption(columns[c]) + QStringLiteral("：") + orEmpty(shown(columns[c], before[c])) +
                     QStringLiteral(" → ") + orEmpty(shown(columns[c], after[c]));
    }
    return parts.join(kSeparator);
}

QString UnitHistory::values(const std::vector<QString>& columns, const std::vector<db::Value>& cells, bool all) {
    QStringList parts;
    for (size_t c = 0; c < columns.size() && c < cells.size(); ++c) {
        if (columns[c].compare(QLatin1String("hwid"), Qt::CaseInsensitive) == 0 || (!all && heldByRecord(columns[c])))
            continue;
        const QString text = shown(columns[c], cells[c]);
        if (!text.isEmpty())
            parts << caption(columns[c]) + QStringLiteral("：") + text;
    }
    return parts.join(kSeparator);
}

} // namespace data
