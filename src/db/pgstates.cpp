#include "db/pgstates.h"

#include "core/schema.h"

#include <QRegularExpression>

namespace db::pg {

namespace {

QString captionOf(const QString& table, const QString& column) {
    if (const core::schema::Column* c = core::schema::column(table, column))
        return c->text();
    return column;
}

// The caption of the first column of a unique index or key, by its name.
QString uniqueCaption(const QString& constraint, const QString& table, const QString& detail) {
    for (const core::schema::Index& ix : core::schema::indexes()) {
        if (constraint == QLatin1String(ix.name))
            return captionOf(QString::fromLatin1(ix.table),
                             QString::fromLatin1(ix.columns).split(QLatin1Char(',')).first().trimmed());
    }
    // "Key (xh)=(X-1) already exists."
    static const QRegularExpression key(QStringLiteral("\\(([^,)]+)"));
    const auto m = key.match(detail);
    return m.hasMatch() ? captionOf(table, m.captured(1).trimmed().remove(QLatin1Char('"'))) : constraint;
}

} // namespace

Refusal refusal(const QString& state, const QString& constraint, const QString& table, const QString& column,
                const QString& detail) {
    if (state == QLatin1String("23514"))
        return {QString(constraint).remove(QLatin1Char(' ')), DbErrorKind::Width};
    if (state == QLatin1String("23505"))
        return {QStringLiteral("%1不能重复").arg(uniqueCaption(constraint, table, detail)), DbErrorKind::Duplicate};
    if (state == QLatin1String("23502"))
        return {QStringLiteral("%1不能为空").arg(captionOf(table, column)), DbErrorKind::Other};
    if (state.startsWith(QLatin1String("23")))
        return {QStringLiteral("数据库拒绝了这项修改"), DbErrorKind::Other};
    // A row lock held past the wait, a deadlock, a serialization conflict.
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001") ||
        state == QLatin1String("57014"))
        return {QStringLiteral("数据库正忙：其他操作员正在写入，请稍后再试"), DbErrorKind::Busy};
    if (state == QLatin1String("25006") || state == QLatin1String("42501"))
        return {QStringLiteral("数据库文件只读，不能保存修改"), DbErrorKind::ReadOnly};
    if (state == QLatin1String("53100"))
        return {QStringLiteral("磁盘已满，不能保存修改"), DbErrorKind::DiskFull};
    return {QStringLiteral("数据库操作失败（错误代码 %1）").arg(state.isEmpty() ? QStringLiteral("?") : state),
            DbErrorKind::Other};
}

} // namespace db::pg
