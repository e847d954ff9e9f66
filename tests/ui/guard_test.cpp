// What the general error guard writes to the log.
#include "db/errors.h"
#include "support/scripted.h"
#include "ui/guard.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using testing_support::ScriptedPrompter;

// A line has the user's text after "database error:", then "engine:" and the engine's own message
// if there is one, otherwise a note that the text is the program's own, then "in:" and the
// statement when one is given; the newline in the third case becomes a space.
TEST(ErrorLog, ALineSaysWhatTheEngineSaidOrThatItSaidNothing) {
    struct Case {
        db::DbError error;
        QString line;
    } const cases[] = {
        {db::DbError("数据库文件只读，不能保存修改", "update hwgl set txm = ?", db::DbErrorKind::ReadOnly,
                     "attempt to write a readonly database"),
         "database error: 数据库文件只读，不能保存修改 engine: attempt to write a readonly database in: update hwgl "
         "set txm = ?"},
        {db::DbError("ck.mdb 不是本系统的数据库文件"),
         "database error: ck.mdb 不是本系统的数据库文件 (the database engine gave no message; the text is the "
         "program's own)"},
        {db::DbError("数据+库连接失败！\n在文件夹 /srv 中没有找到数据库文件 ck.mdb", "select * from operator"),
         "database error: 数据+库连接失败！ 在文件夹 /srv 中没有找到数据库文件 ck.mdb (the database engine gave no "
         "message; the text is the program's own) in: select * from operator"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::logLine(c.error), c.line);
}

namespace {
// Module-level because qInstallMessageHandler takes a plain function pointer, so keep cannot
// capture.
QStringList logged;
void keep(QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; }
} // namespace

TEST(ErrorLog, TheGuardWritesThatLineAndShowsTheUsersText) {
    ScriptedPrompter prompts;
    logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(keep);
    ui::guard([] { throw db::DbError("其他用户正在出库此型号，请稍后再试"); });
    // Restored right after the call, so only the guard's output is captured.
    qInstallMessageHandler(before);
    EXPECT_EQ(prompts.texts(), QStringList{"其他用户正在出库此型号，请稍后再试"});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], ui::logLine(db::DbError("其他用户正在出库此型号，请稍后再试")));
    // With neither engine message nor statement, the line has no empty "engine:" or "in:" parts.
    EXPECT_FALSE(logged[0].contains("engine:  in:"));
}
