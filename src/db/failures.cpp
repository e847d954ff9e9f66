/*
 * Builds the Chinese sentences the user reads for each kind of database failure, filling in the
 * field, file, server or engine code that a sentence names. caption supplies a column's schema
 * caption for those sentences.
 */
#include "db/failures.h"

#include "core/schema.h"

namespace db::failures {

QString caption(const QString& table, const QString& column) {
    // Falls back to the bare column name when the schema knows no such table or column.
    if (const core::schema::Column* c = core::schema::column(table, column))
        return c->text();
    return column;
}

QString duplicate(const QString& field) { return QStringLiteral("%1不能重复").arg(field); }
QString empty(const QString& field) { return QStringLiteral("%1不能为空").arg(field); }
QString refused() { return QStringLiteral("数据库拒绝了这项修改"); }
QString busy() { return QStringLiteral("数据库正忙：其他操作员正在写入，请稍后再试"); }
QString readOnly() { return QStringLiteral("数据库文件只读，不能保存修改"); }
QString notADatabase(const QString& file) { return QStringLiteral("%1 不是有效的数据库文件或已损坏").arg(file); }
QString diskFull() { return QStringLiteral("磁盘已满，不能保存修改"); }
QString lost(const QString& server) { return QStringLiteral("与数据库服务器 %1 的连接已断开").arg(server); }
QString failed(const QString& code) { return QStringLiteral("数据库操作失败（错误代码 %1）").arg(code); }

} // namespace db::failures
