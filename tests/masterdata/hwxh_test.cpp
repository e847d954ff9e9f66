// The model window: one category at a time, the category preset on new
// models, new codes unique over all categories, and a refusal by the
// database reported rather than hidden.
#include "masterdata/hwxh.h"
#include "support/screen.h"

#include <QComboBox>
#include <QLineEdit>

using namespace testing_support;
using testing_support::ScriptedPrompter;
using testing_support::TestDb;
using Kind = ScriptedPrompter::Kind;

namespace {

// The exact duplicate-code text; cases compare the whole prompt list against it, so a different
// wording or an extra prompt fails.
const char* kDuplicate = "此型号已经设置，型号不能重复,请换个名称或检查以前设置的型号是否正确！";

// Fixture of three categories, the third made only of blanks, and four models inserted in a fixed
// order so that xh_id ascends the way stored() reads them.
struct Models {
    TestDb db;
    ScriptedPrompter prompts;
    Models() {
        db.conn().exec("insert into cktype (type_name) values ('笔记本'), ('台式机'), ('   ')");
        model("TP-X1", "笔记本", "ThinkPad X1");
        model("TP-T14", "笔记本", "ThinkPad T14");
        model("HP-800", "台式机", "EliteDesk 800");
        // Its category is not a cktype row, so no choice in the combo box lists this model, yet
        // the row stays in the table.
        model("OLD-1", "旧笔记本", "改名前的类别"); // its category was renamed
    }
    void model(const QString& xh, const QString& type, const QString& mc) {
        db.conn().exec("insert into hwxh (xh, type_name, mc) values (?, ?, ?)", {xh, type, mc});
    }
    // Reads remark as well as the shown columns; expected strings end with its value, where <null>
    // means nothing was stored.
    QStringList stored() { return rows(db.conn(), "select xh, type_name, mc, remark from hwxh order by xh_id"); }
};

struct Window : Screen<ThwxhFrm> {
    using Screen::Screen;
    QComboBox* type() { return get<QComboBox>("cmbType"); }
    ui::DataGrid* models() { return grid("dbgXh"); }
    // setCurrentIndex does not emit activated by itself, so the signal is emitted by hand;
    // processing events lets the reload that follows finish before the grid is read.
    void choose(int index) {
        type()->setCurrentIndex(index);
        emit type()->activated(index);
        QApplication::processEvents();
    }
};

} // namespace

VELMORA_ON_EACH_ENGINE(ModelWindow);

TEST_P(ModelWindow, OpensOnTheFirstCategoryWithItsModels) {
    Models t;
    Window s(t.db.conn());
    EXPECT_EQ(s.w.windowTitle(), "产品型号维护");
    QStringList names;
    for (int i = 0; i < s.type()->count(); ++i)
        names << s.type()->itemText(i);
    // Categories appear in insertion order, the blank-only one included, and the first is chosen
    // when the window opens.
    EXPECT_EQ(names, QStringList({"笔记本", "台式机", "   "}));
    EXPECT_EQ(s.type()->currentText(), "笔记本");
    EXPECT_EQ(headers(s.models()), QStringList({"型号", "名称", "配置说明"}));
    // The third grid column is empty because no fixture model has a remark.
    EXPECT_EQ(lines(s.models()), QStringList({"TP-X1|ThinkPad X1|", "TP-T14|ThinkPad T14|"}));
    EXPECT_EQ(s.w.list().currentRow(), 0);
    EXPECT_TRUE(s.button("btnSave")->isDefault());
    EXPECT_TRUE(t.prompts.shown.empty());

    s.choose(1);
    EXPECT_EQ(lines(s.models()), QStringList({"HP-800|EliteDesk 800|"}));
}

// With no cktype rows the window shows a plain message, stays open with Add, Delete and Save
// disabled, and lists nothing, even though hwxh holds a model.
TEST_P(ModelWindow, WithoutCategoriesNothingCanBeChanged) {
    TestDb db;
    ScriptedPrompter prompts;
    db.conn().exec("insert into hwxh (xh, type_name) values ('TP-X1', '笔记本')");
    Window s(db.conn());
    EXPECT_EQ(prompts.texts(), QStringList({"请先增加产品类别记录！"}));
    EXPECT_EQ(prompts.shown[0].kind, Kind::Message);
    EXPECT_TRUE(s.w.isVisible());
    for (const char* b : {"btnAdd", "btnDel", "btnSave"})
        EXPECT_FALSE(s.button(b)->isEnabled()) << b;
    EXPECT_TRUE(s.button("btnClose")->isEnabled());
    EXPECT_TRUE(s.models()->isReadOnly());
    EXPECT_TRUE(lines(s.models()).isEmpty());
}

TEST_P(ModelWindow, ANewModelGetsTheCategoryCurrentAtAdd) {
    Models t;
    Window s(t.db.conn());
    s.choose(1);
    s.press("btnAdd");
    type(s.models(), 1, 0, "HP-600");
    type(s.models(), 1, 2, "i5/8G/512G 'SSD'");
    s.press("btnSave");
    EXPECT_TRUE(t.prompts.shown.empty());
    // The stored row carries the category chosen before Add and a null name for the cell never
    // typed, and the quotes in the remark are stored as typed.
    EXPECT_EQ(t.stored().last(), "HP-600|台式机|<null>|i5/8G/512G 'SSD'");
    EXPECT_FALSE(s.w.list().isEditing());
}

// However the new row is about to be stored, a code used in any category is refused.
// Enter on a focused "增加 a" adds a model; it does not reach the default "保存 &s.".
TEST_P(ModelWindow, EnterOnTheFocusedAddButtonAddsAndSavesNothing) {
    Models t;
    Window s(t.db.conn());
    const QStringList before = t.stored();
    activate(&s.w);
    s.button("btnAdd")->setFocus();
    // Return goes to the focused Add button; had it reached the default Save, the stored rows
    // would differ from before.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(s.w.list().state(), data::State::Insert);
    EXPECT_EQ(lines(s.models()).size(), 3);
    // The new row's type_name is preset to the current category, which is the first one here.
    EXPECT_EQ(s.w.list().value("type_name").toString(), "笔记本");
    EXPECT_EQ(t.stored(), before);
    EXPECT_TRUE(t.prompts.shown.empty()) << t.prompts.last().toStdString();
}

// Each case starts a new row at index 2 with a taken code and tries to store it in a different
// way; every case expects the same single message, an unchanged table and the row still open in
// Insert. The hp-800 case expects the check to ignore letter case.
TEST_P(ModelWindow, ANewCodeThatExistsAnywhereIsRefusedAndTheRowStaysOpen) {
    struct Case {
        const char* what;
        const char* code;
        std::function<void(Window&)> store;
    };
    const std::vector<Case> cases = {
        {"Save, same category", "TP-X1", [](Window& s) { s.press("btnSave"); }},
        {"Save, other category", "HP-800", [](Window& s) { s.press("btnSave"); }},
        {"Save, other letter case", "hp-800", [](Window& s) { s.press("btnSave"); }},
        {"selecting another model", "HP-800", [](Window& s) { select(s.models(), 0); }},
        {"Add", "HP-800", [](Window& s) { s.press("btnAdd"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database per case keeps rows from one case out of the next.
        Models t;
        Window s(t.db.conn());
        const QStringList before = t.stored();
        s.press("btnAdd");
        type(s.models(), 2, 0, c.code);
        c.store(s);
        EXPECT_EQ(t.prompts.texts(), QStringList({kDuplicate}));
        EXPECT_EQ(t.stored(), before);
        EXPECT_EQ(s.w.list().state(), data::State::Insert);
        EXPECT_EQ(s.w.list().currentRow(), 2);
        EXPECT_EQ(s.w.list().count(), 3);

        // The user changes the code and the same row is stored.
        type(s.models(), 2, 0, "TP-E14");
        // After the refusal the same open row takes a free code and is stored under the first
        // category, the one the window opened on.
        s.press("btnSave");
        EXPECT_EQ(t.stored().last(), "TP-E14|笔记本|<null>|<null>");
    }
}

// The fixture model with an empty code makes the empty code taken for the new-model check.
TEST_P(ModelWindow, AnUntouchedNewModelHoldsItsCategoryAndIsCheckedWithAnEmptyCode) {
    Models t;
    t.model("", "台式机", "无型号");
    Window s(t.db.conn());
    s.press("btnAdd");
    select(s.models(), 0);
    // The preset category counts as a change; the empty code is taken.
    EXPECT_EQ(t.prompts.texts(), QStringList({kDuplicate}));
    EXPECT_EQ(s.w.list().state(), data::State::Insert);

    // Once that model is gone, leaving the same untouched row stores it; its code comes back null
    // because nothing was typed.
    t.db.conn().exec("delete from hwxh where mc = '无型号'");
    t.prompts.clear();
    select(s.models(), 0);
    EXPECT_TRUE(t.prompts.shown.empty());
    EXPECT_EQ(t.stored().last(), "<null>|笔记本|<null>|<null>");
    // Two models of the first category plus the stored row; no further new row is started.
    EXPECT_EQ(s.w.list().count(), 3);
}

// A new code with a NUL is refused naming the field, not looked up: a server
// would find the code before the NUL and call the new one a duplicate.
TEST_P(ModelWindow, ANewCodeWithANulIsRefusedNamingTheField) {
    Models t;
    Window s(t.db.conn());
    const QStringList before = t.stored();
    s.press("btnAdd");
    // The NUL sits after a code that already exists, so a lookup that stopped at the NUL would
    // report a duplicate instead of the field message.
    type(s.models(), 2, 0, QStringLiteral("TP-X1") + QChar(0) + QStringLiteral("zz"));
    s.press("btnSave");
    EXPECT_EQ(t.prompts.texts(), QStringList({"型号不能包含空字符！"}));
    EXPECT_EQ(t.stored(), before);
    EXPECT_EQ(s.w.list().state(), data::State::Insert);
}

// Codes are unique in the file: the database refuses an existing model given a
// code that is taken, and the refusal is shown, not hidden.
TEST_P(ModelWindow, AChangedCodeThatIsTakenIsReportedAndTheRowStaysOpen) {
    // Both ways of leaving an edited existing row must show the database's refusal as a Stop
    // prompt that is not the duplicate text, proving the new-model check did not run.
    for (const bool bySave : {true, false}) {
        SCOPED_TRACE(bySave ? "Save" : "selecting another model");
        Models t;
        Window s(t.db.conn());
        const QStringList before = t.stored();
        // Row 1 is TP-T14 in the first category; giving it HP-800's code clashes with a model in
        // another category.
        type(s.models(), 1, 0, "HP-800");
        if (bySave)
            s.press("btnSave");
        else
            select(s.models(), 0);
        ASSERT_EQ(t.prompts.shown.size(), 1u);
        EXPECT_EQ(t.prompts.shown[0].kind, Kind::Stop);
        EXPECT_NE(t.prompts.last(), kDuplicate);
        EXPECT_EQ(t.stored(), before);
        // The row stays current in Edit with the typed code kept, so the user can correct it in
        // place.
        EXPECT_EQ(s.w.list().currentRow(), 1);
        EXPECT_EQ(s.w.list().state(), data::State::Edit);
        EXPECT_EQ(s.w.list().value("xh").toString(), "HP-800");

        // A free code is stored without the new-model check.
        type(s.models(), 1, 0, "TP-T14s");
        s.press("btnSave");
        // Index 1 by xh_id is TP-T14's row, so only its code changed and its name was kept.
        EXPECT_EQ(t.stored()[1], "TP-T14s|笔记本|ThinkPad T14|<null>");
    }
}

TEST_P(ModelWindow, ChoosingACategoryDropsUnsavedRowsAndABlankNameKeepsTheList) {
    Models t;
    Window s(t.db.conn());
    const QStringList before = t.stored();
    type(s.models(), 0, 1, "改过的名称");
    s.choose(1);
    s.press("btnAdd");
    type(s.models(), 1, 0, "HP-NEW");
    // Choosing a category, even the one already shown, drops both the edited name and the pending
    // new row without asking.
    s.choose(1);
    EXPECT_TRUE(t.prompts.shown.empty());
    EXPECT_EQ(t.stored(), before);
    EXPECT_EQ(lines(s.models()), QStringList({"HP-800|EliteDesk 800|"}));

    // The blank-only category leaves the previous list on screen while currentCategory still
    // reports the blank name.
    s.choose(2); // a name of blanks only
    EXPECT_EQ(lines(s.models()), QStringList({"HP-800|EliteDesk 800|"}));
    EXPECT_EQ(s.w.currentCategory(), "   ");
    s.choose(0);
    EXPECT_EQ(lines(s.models()), QStringList({"TP-X1|ThinkPad X1|", "TP-T14|ThinkPad T14|"}));
}

TEST_P(ModelWindow, DeleteAndSaveOnAnEmptyListDoNothing) {
    Models t;
    t.db.conn().exec("insert into cktype (type_name) values ('显示器')");
    Window s(t.db.conn());
    // Index 3 is the category just inserted, which has no models.
    s.choose(3);
    ASSERT_TRUE(lines(s.models()).isEmpty());
    const QStringList before = t.stored();
    s.press("btnDel");
    s.press("btnSave");
    EXPECT_TRUE(t.prompts.shown.empty());
    EXPECT_EQ(t.stored(), before);
    EXPECT_EQ(s.w.list().count(), 0);
}

TEST_P(ModelWindow, DeleteAsksAndRemovesOnlyOnOk) {
    Models t;
    Window s(t.db.conn());
    select(s.models(), 1);
    // Only the first confirmation is declined, so the first press removes nothing and the second
    // press deletes.
    t.prompts.answers = {false};
    s.press("btnDel");
    EXPECT_EQ(t.prompts.texts(), QStringList({"确认要删除此条记录吗?"}));
    EXPECT_EQ(t.prompts.shown[0].kind, Kind::Confirm);
    EXPECT_EQ(t.stored().size(), 4);
    s.press("btnDel");
    // Row 1 of the first category was TP-T14, so it alone is removed from the table and from the
    // grid.
    EXPECT_EQ(rows(t.db.conn(), "select xh from hwxh order by xh_id"), QStringList({"TP-X1", "HP-800", "OLD-1"}));
    EXPECT_EQ(lines(s.models()), QStringList({"TP-X1|ThinkPad X1|"}));
}

// Three models with a null code in one category; editing and deleting must each touch one row, and
// none may raise the duplicate message although their codes are equal.
TEST_P(ModelWindow, BlankModelsAreChangedAndDeletedOneAtATime) {
    Models t;
    for (int i = 0; i < 3; ++i)
        t.db.conn().exec("insert into hwxh (type_name) values ('台式机')");
    Window s(t.db.conn());
    s.choose(1);
    ASSERT_EQ(lines(s.models()).size(), 4);
    EXPECT_TRUE(type(s.models(), 2, 1, "新名称"));
    s.press("btnSave");
    EXPECT_EQ(rows(t.db.conn(), "select count(*) from hwxh where mc = '新名称'"), QStringList{"1"});
    select(s.models(), 3);
    s.press("btnDel");
    // Row 3 is one of the null-code models; deleting it leaves two of the three.
    EXPECT_EQ(rows(t.db.conn(), "select count(*) from hwxh where xh is null"), QStringList{"2"});
    EXPECT_TRUE(t.prompts.texts().filter("型号不能重复").isEmpty());
}

// A unique_ptr lets the window be destroyed mid-test while a focused cell editor holds uncommitted
// text; the table must still hold its four rows.
TEST_P(ModelWindow, ClosingWithACellEditorOpenStoresNothingHalfAndDoesNotCrash) {
    Models t;
    auto s = std::make_unique<Window>(t.db.conn());
    select(s->models(), 0, 1);
    s->models()->edit(s->models()->currentIndex());
    QApplication::processEvents();
    auto* editor = s->models()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("半截");
    s->w.activateWindow();
    QApplication::setActiveWindow(&s->w);
    editor->setFocus();
    QApplication::processEvents();
    s.reset(); // the window goes while the editor is open
    EXPECT_EQ(t.stored().size(), 4);
}

TEST_P(ModelWindow, DownInAnOpenEditorOnTheLastLineStoresTheRowAndStartsANewOne) {
    Models t;
    Window s(t.db.conn());
    select(s.models(), 1, 1);
    s.models()->edit(s.models()->currentIndex());
    QApplication::processEvents();
    auto* editor = s.models()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("T14 Gen 5");
    // Down in the editor on the last row commits the typed name, then appends a new row in Insert,
    // making three lines.
    QTest::keyClick(editor, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(rows(t.db.conn(), "select mc from hwxh where xh = 'TP-T14'"), QStringList{"T14 Gen 5"});
    EXPECT_EQ(s.w.list().state(), data::State::Insert);
    EXPECT_EQ(lines(s.models()).size(), 3);
}
