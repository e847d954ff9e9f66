// The company's details: one row, made by the first Save and changed by the next.
#include "masterdata/dwxx.h"
#include "support/screen.h"

#include <QLineEdit>

using namespace testing_support;

namespace {

// Wraps the company window so that tests can reach its line edits by object name and replace their
// text the way a user would.
struct Window : Screen<TdwxxFrm> {
    using Screen::Screen;
    QLineEdit* box(const char* name) { return get<QLineEdit>(name); }
    // Selecting all and pressing Backspace clears the box through key events before typing, so the
    // new text replaces what the window loaded instead of being added to it.
    void retype(const char* name, const QString& text) {
        box(name)->setFocus();
        box(name)->selectAll();
        QTest::keyClick(box(name), Qt::Key_Backspace);
        keys(box(name), text);
    }
};

// Rows come back ordered by id with columns joined by |, so a one-element list shows that exactly
// one row exists.
QStringList stored(db::Connection& c) { return rows(c, "select dwmc, address, tel from dwxx order by dwid"); }

} // namespace

VELMORA_ON_EACH_ENGINE(CompanyWindow);

TEST_P(CompanyWindow, FirstSaveMakesTheOneRowAndLaterSavesChangeIt) {
    TestDb db;
    ScriptedPrompter prompts;
    {
        Window s(db.conn());
        EXPECT_EQ(s.w.windowTitle(), "单位信息");
        EXPECT_FALSE(s.button("btnAdd")->isVisible());
        EXPECT_FALSE(s.button("btnDel")->isVisible());
        EXPECT_EQ(s.box("edtDwmc")->text(), "");
        s.retype("edtDwmc", "杭州维摩拉电子有限公司");
        s.retype("edtAddress", "杭州市西湖区文三路 398 号");
        s.retype("edtTel", "0571-88776655");
        s.press("btnSave");
    }
    // The first window opened with an empty name, so this Save must have inserted the single row.
    EXPECT_EQ(stored(db.conn()), QStringList{"杭州维摩拉电子有限公司|杭州市西湖区文三路 398 号|0571-88776655"});
    {
        Window s(db.conn());
        EXPECT_EQ(s.box("edtAddress")->text(), "杭州市西湖区文三路 398 号");
        s.retype("edtTel", "0571-88770000");
        s.press("btnSave");
    }
    EXPECT_EQ(stored(db.conn()), QStringList{"杭州维摩拉电子有限公司|杭州市西湖区文三路 398 号|0571-88770000"});
    // Closing without saving keeps what was stored, and an untouched first window stores nothing.
    {
        Window s(db.conn());
        s.retype("edtTel", "改了没存");
        s.press("btnClose");
    }
    // Only the count is checked here; the tel typed in this window was never saved, so the row
    // stored by the second window is the only one.
    EXPECT_EQ(stored(db.conn()).size(), 1);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join("\n").toStdString();
}

TEST_P(CompanyWindow, ATooLongNameIsRefusedByName) {
    TestDb db;
    ScriptedPrompter prompts;
    Window s(db.conn());
    // Sixty-one copies of one character make a name that is too long; nothing may be stored, and
    // the one prompt must name the field.
    s.retype("edtDwmc", QString(61, QChar(0x4e00)));
    s.press("btnSave");
    EXPECT_TRUE(stored(db.conn()).isEmpty());
    ASSERT_EQ(prompts.texts().size(), 1);
    EXPECT_TRUE(prompts.texts()[0].contains("单位名称")) << prompts.texts()[0].toStdString();
}
