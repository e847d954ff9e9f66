/*
 * Tests the grid layer over a data set: the item model that mirrors a list's rows, the grid view
 * that follows and moves the list's current row, line edits bound to one field, the count box, the
 * error guard, and cell editing inside a dialog with a default button. Each test builds its own
 * fixture (Categories or UnitGrid) on a fresh test database, opens a list, then drives either the
 * list or the widgets and checks that the other side follows. A ScriptedPrompter built in each
 * fixture records every prompt, and the tests read back its texts and kinds. The TEST_P suites run
 * once per engine set up by the macros below.
 */
#include "db/dates.h"
#include "support/scripted.h"
#include "support/testdb.h"
#include "ui/countbox.h"
#include "ui/datagrid.h"
#include "ui/fieldlink.h"
#include "ui/guard.h"
#include "ui/pending.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <gtest/gtest.h>

using testing_support::ScriptedPrompter;
using testing_support::TestDb;

namespace {

// One cktype row per given name, inserted in order, so the rows get type_id 1, 2, … as the later
// checks by type_id and the "1|…" cells expect.
struct Categories {
    TestDb db;
    // Declared after db, so the connection exists when the list is built; swapping the two members
    // would hand the list a TestDb not yet constructed.
    data::DataSet list{db.conn()};
    ScriptedPrompter prompts;
    explicit Categories(QStringList names) {
        for (const QString& n : names)
            db.conn().exec("insert into cktype (type_name) values (?)", {n});
        list.setSql("select * from cktype");
        // Names the table and key column that stored rows are written back through; the edit test
        // reads the stored name back by type_id.
        list.setTable("cktype", "type_id");
        list.open();
    }
    // The true on type_id makes column 0 read-only, as the flags checks show; column 1 stays
    // editable.
    std::vector<ui::Column> columns() const { return {{"序号", "type_id", true}, {"型号名称", "type_name"}}; }
};

} // namespace

VELMORA_ON_EACH_ENGINE(GridModel);
VELMORA_ON_EACH_ENGINE_AND_READING(DataGrid);

TEST_P(GridModel, PassesTheModelTesterThroughEditsInsertsAndDeletes) {
    Categories c({"笔记本", "台式机"});
    ui::GridModel model(c.list, c.columns());
    // Fatal mode aborts on the first inconsistent model signal, so every edit, insert, delete and
    // close below must be reported correctly to the view.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "型号名称");
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    EXPECT_TRUE(model.setData(model.index(1, 1), "服务器"));
    // Appending leaves row 1, which stores its pending edit; the database check further down
    // proves the new name was written.
    c.list.append();
    EXPECT_EQ(model.rowCount(), 3);
    c.list.first(); // drops the untouched new row, stores nothing else
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 1).data().toString(), "服务器");
    EXPECT_EQ(c.db.conn().scalar("select type_name from cktype where type_id = 2").toString(), "服务器");
    // Removes the current row, which first() made row 0, leaving only the renamed row.
    c.list.remove();
    EXPECT_EQ(model.rowCount(), 1);
    c.list.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_P(DataGrid, FollowsTheListAndAppendsWhenMovingPastTheLastLine) {
    Categories c({"笔记本", "台式机"});
    ui::DataGrid grid(c.list, c.columns());
    grid.show();
    // Moving the grid's cursor moves the list's current row, and the list's moves come back to the
    // grid just after.
    grid.setCurrentIndex(grid.model()->index(1, 1));
    EXPECT_EQ(c.list.currentRow(), 1);
    c.list.first();
    EXPECT_EQ(grid.currentIndex().row(), 0);

    c.list.last();
    // Down on the last line appends a row and puts the list in Insert state: 2 rows become 3.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(c.list.state(), data::State::Insert);
    EXPECT_EQ(c.list.count(), 3);
    QTest::keyClick(&grid, Qt::Key_Down); // still one new row only
    EXPECT_EQ(c.list.count(), 3);

    // first() drops the untouched new row (3 back to 2), and in read-only mode Down on the last
    // line adds nothing.
    grid.setReadOnly(true);
    c.list.first();
    c.list.last();
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(c.list.count(), 2);
}

TEST_P(DataGrid, ARowTheDatabaseRefusesIsReportedAndStaysCurrent) {
    Categories c({"笔记本", "台式机"});
    ui::DataGrid grid(c.list, c.columns());
    grid.show();
    // 51 characters, one over the column's limit, set on row 0 without storing it yet.
    c.list.setValue("type_name", QString(51, 'x'));
    grid.setCurrentIndex(grid.model()->index(1, 1));
    // Lets pending events run, so a prompt raised from queued work is counted before the checks.
    QCoreApplication::processEvents();
    ASSERT_EQ(c.prompts.shown.size(), 1u);
    EXPECT_EQ(c.prompts.shown[0].kind, ScriptedPrompter::Kind::Stop);
    EXPECT_TRUE(c.prompts.last().contains("型号名称最多50个字符"));
    // The refused row stays current in both the list and the grid.
    EXPECT_EQ(c.list.currentRow(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST(FieldLink, ShowsTheCurrentRowAndTypingEditsIt) {
    Categories c({"笔记本", "台式机"});
    QLineEdit edit;
    ui::FieldLink::bind(&edit, c.list, "type_name");
    EXPECT_EQ(edit.text(), "笔记本");
    c.list.setCurrentRow(1);
    EXPECT_EQ(edit.text(), "台式机");
    edit.end(false); // the user puts the cursor after the text (it shows from its start)
    QTest::keyClicks(&edit, "X");
    // One typed key puts the list in Edit state and appends to the field's value.
    EXPECT_EQ(c.list.state(), data::State::Edit);
    EXPECT_EQ(c.list.value("type_name").toString(), "台式机X");
    // Cancel restores the value, and the bound edit shows the old text again.
    c.list.cancel();
    EXPECT_EQ(edit.text(), "台式机");
}

// A grid and a box find their field once, not at each cell: a list opened
// again with its columns in another order (or a field it lacks) must still
// show and take each field where it now is.
TEST(FieldLink, AndGridFollowTheirFieldsWhenTheListOpensWithOtherColumns) {
    Categories c({"笔记本", "台式机"});
    ui::DataGrid grid(c.list, c.columns());
    QLineEdit edit;
    ui::FieldLink::bind(&edit, c.list, "type_name");
    // Reads each row as "column 0|column 1" through the grid's model, so a misplaced field shows
    // up as the wrong text.
    const auto cells = [&] {
        QStringList out;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            out << grid.model()->index(r, 0).data().toString() + "|" + grid.model()->index(r, 1).data().toString();
        return out;
    };
    // The second case lacks type_name, so column 1 and the bound edit show empty text rather than
    // another field's value.
    const struct {
        const char* sql;
        QStringList cells;
        QString shown;
    } cases[] = {
        {"select type_name, type_id from cktype", {"1|笔记本", "2|台式机"}, "笔记本"},
        {"select type_id from cktype", {"1|", "2|"}, ""},
        {"select * from cktype", {"1|笔记本", "2|台式机"}, "笔记本"},
    };
    for (const auto& k : cases) {
        c.list.close();
        c.list.setSql(k.sql);
        c.list.open();
        EXPECT_EQ(cells(), k.cells) << k.sql;
        EXPECT_EQ(edit.text(), k.shown) << k.sql;
    }
    // Reopened with type_name first, typing and setData must still reach type_name, not the column
    // now at that position.
    c.list.close();
    c.list.setSql("select type_name, type_id from cktype");
    c.list.open();
    edit.end(false);
    QTest::keyClicks(&edit, "X");
    EXPECT_EQ(c.list.value("type_name").toString(), "笔记本X");
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(1, 1), "一体机"));
    c.list.post();
    EXPECT_EQ(c.db.conn().scalar("select type_name from cktype where type_id = 2").toString(), "一体机");
}

// The text changes only on click: with 3 rows the first click shows the total, a later remove
// leaves it as it was, and the second click restores the given label.
TEST(CountBox, CountsAtTheClickOnly) {
    Categories c({"a", "b", "c"});
    QCheckBox box("显示台数");
    ui::CountBox count(
        &box, [&] { return c.list.count(); }, "统计台数");
    box.click();
    EXPECT_EQ(box.text(), "共3台");
    c.list.remove();
    EXPECT_EQ(box.text(), "共3台");
    box.click();
    EXPECT_EQ(box.text(), "统计台数");
}

// guard returns false whenever its function throws and true when it returns; DbError and
// ConversionError show their own text, and Abort shows nothing, hence only two texts.
TEST(Guard, ShowsErrorsWithTheirOwnTextAndAbortSilently) {
    ScriptedPrompter prompts;
    EXPECT_FALSE(ui::guard([] { throw db::DbError("CHECK constraint failed: 备注 最多 250 个字符", "insert ..."); }));
    EXPECT_FALSE(ui::guard([] { throw db::ConversionError("'3x' 不是有效的整数值"); }));
    EXPECT_FALSE(ui::guard([] { throw data::Abort(); }));
    EXPECT_TRUE(ui::guard([] {}));
    EXPECT_EQ(prompts.texts(), (QStringList{"CHECK constraint failed: 备注 最多 250 个字符", "'3x' 不是有效的整数值"}));
    // Another desk's change is news, not a failure: a plain message.
    EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompter::Kind::Stop);
    // Cleared so the StaleRow prompt is the only one recorded.
    prompts.shown.clear();
    EXPECT_FALSE(ui::guard([] { throw data::StaleRow(); }));
    ASSERT_EQ(prompts.shown.size(), 1u);
    // A StaleRow gives a Message, not the Stop kind used for errors.
    EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompter::Kind::Message);
}

namespace {

// Two issued units in an editable grid with a date cell, in a window whose
// default button stores the current row, as a maintenance window's 保存 does.
struct UnitGrid {
    // Declared before list so the list's connection exists when it is built.
    TestDb db;
    ScriptedPrompter prompts;
    data::DataSet list{db.conn()};
    QDialog window;
    // grid and save are owned by window through Qt parenting and go with it.
    ui::DataGrid* grid = nullptr;
    QPushButton* save = nullptr;
    // Counts clicks on save, even when the guarded post fails.
    int saves = 0;
    UnitGrid() {
        // Two issued units, A001 and A002, get hwid 1 and 2, both with the issue date 2024-03-01.
        for (const char* txm : {"A001", "A002"})
            db.conn().exec("insert into hwgl (hwmc, if_in, txm, ckrq) values ('X1', '出', ?, ?)",
                           {QString::fromLatin1(txm), QDate(2024, 3, 1)});
        list.setSql("select * from hwgl order by hwid");
        list.setTable("hwgl", "hwid");
        list.open();
        grid = new ui::DataGrid(
            list, {{"序号", "hwid", true}, {"条形码", "txm", false, {}, 0, true}, {"出库日期", "ckrq"}}, &window);
        save = new QPushButton("保存 &s.", &window);
        // As default button, a Return the cell editor does not consume triggers this save.
        save->setDefault(true);
        QObject::connect(save, &QPushButton::clicked, [this] {
            ++saves;
            // A failed post becomes a prompt inside guard instead of an exception escaping the
            // slot.
            ui::guard([this] {
                // Puts the row in edit state when it is not, so post has a row to store even when
                // nothing was typed.
                if (!list.isEditing())
                    list.edit();
                list.post();
            });
        });
        auto* l = new QVBoxLayout(&window);
        l->addWidget(grid);
        l->addWidget(save);
        window.show();
        window.activateWindow();
        // Focus and key tests need the dialog active; without it the keys would not reach the
        // grid.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Opens the cell with a key, as a user starts typing, and types the rest.
    QLineEdit* typeInto(int row, int col, const QString& text) {
        // The grid needs focus for the first key to open an editor on the current cell.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, col));
        QTest::keyClick(grid, text.at(0).toLatin1());
        // The opened editor takes the focus; any other widget type fails here.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        // Keys go through toLatin1, so only Latin text can be typed this way.
        for (const QChar ch : text.mid(1))
            QTest::keyClick(editor, ch.toLatin1());
        return editor;
    }
    // Reads straight from the database, bypassing the list; the column name is spliced into the
    // SQL, so only literal names are passed.
    QString stored(const char* column, int hwid) {
        return db.conn().scalar(QStringLiteral("select %1 from hwgl where hwid = ?").arg(column), {hwid}).toString();
    }
};

} // namespace

// A cell's text that is no date stays in its open cell, on its row, however
// the user tries to leave it; mended, it is taken; Esc gives it up.
TEST_P(DataGrid, ARefusedCellKeepsItsTextItsRowAndTheFocus) {
    const struct {
        const char* how;
        std::function<void(UnitGrid&, QWidget* editor)> leave;
    } leavings[] = {
        {"Up", [](UnitGrid&, QWidget* e) { QTest::keyClick(e, Qt::Key_Up); }},
        {"Down", [](UnitGrid&, QWidget* e) { QTest::keyClick(e, Qt::Key_Down); }},
        {"Tab", [](UnitGrid&, QWidget* e) { QTest::keyClick(e, Qt::Key_Tab); }},
        {"Return", [](UnitGrid&, QWidget* e) { QTest::keyClick(e, Qt::Key_Return); }},
        {"a click on another line",
         [](UnitGrid& g, QWidget*) {
             const QRect cell = g.grid->visualRect(g.grid->model()->index(0, 1));
             QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, cell.center());
         }},
        {"a command", [](UnitGrid& g, QWidget*) { EXPECT_FALSE(ui::takePendingInput(&g.window)); }},
    };
    for (const auto& l : leavings) {
        SCOPED_TRACE(l.how);
        // A fresh fixture per case, so prompts and saves start at zero.
        UnitGrid g;
        // February 30 is no date, so the cell refuses it.
        QLineEdit* editor = g.typeInto(1, 2, "2026/2/30");
        ASSERT_NE(editor, nullptr);
        l.leave(g, editor);
        QApplication::processEvents();
        EXPECT_EQ(g.prompts.texts(), QStringList{"出库日期: '2026/2/30' 不是有效的日期"});
        EXPECT_TRUE(g.grid->isEditing());
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_EQ(editor->text(), "2026/2/30");
        EXPECT_EQ(g.grid->currentIndex(), g.grid->model()->index(1, 2));
        EXPECT_EQ(g.list.currentRow(), 1);
        // Not even Return reached the save button while the cell was refused.
        EXPECT_EQ(g.saves, 0);

        // Mended, Return takes it and stores the row.
        editor->selectAll();
        for (const char ch : QByteArray("2024/2/29"))
            QTest::keyClick(editor, ch);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(g.grid->isEditing());
        // Once the cell is mended, the same Return both ends the cell and presses save once.
        EXPECT_EQ(g.saves, 1);
        // 2024 is a leap year, so 2024/2/29 is valid and stored.
        EXPECT_EQ(g.db.conn().scalar("select ckrq from hwgl where hwid = 2").toDateTime().date(), QDate(2024, 2, 29));
        // Still only the first prompt: the mended date raised none.
        EXPECT_EQ(g.prompts.shown.size(), 1u);
    }
    // Esc gives the refused text up: the cell shows the row's date again.
    UnitGrid g;
    QLineEdit* editor = g.typeInto(1, 2, "2026/2/30");
    ASSERT_NE(editor, nullptr);
    // Up is refused, leaving the editor open and focused for the Esc below.
    QTest::keyClick(editor, Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(g.grid->isEditing());
    EXPECT_EQ(g.grid->model()->index(1, 2).data().toString(), db::dates::toDisplay(QDate(2024, 3, 1)));
    // Esc only gave up the cell; it did not reach the dialog, which would otherwise be rejected
    // and hidden.
    EXPECT_TRUE(g.window.isVisible());
}

// One Return after typing into a cell ends the cell and answers as the
// window's default button does: the row is stored at once.
TEST_P(DataGrid, OneReturnInACellStoresTheRowThroughTheDefaultButton) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        UnitGrid g;
        QLineEdit* editor = g.typeInto(0, 1, "B777");
        ASSERT_NE(editor, nullptr);
        // Keypad Enter carries KeypadModifier; both keys must act as Return.
        QTest::keyClick(editor, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::processEvents();
        EXPECT_EQ(g.saves, 1);
        EXPECT_FALSE(g.grid->isEditing());
        EXPECT_FALSE(g.list.isEditing());
        EXPECT_EQ(g.stored("txm", 1), "B777");
        // On failure, prints the unexpected prompt.
        EXPECT_TRUE(g.prompts.shown.empty()) << g.prompts.last().toStdString();
    }
}

// A scanned cell takes Latin input only and drops a scan's blanks and control
// characters at either end.
TEST_P(DataGrid, AScannedCellTakesTheCodeAsScanned) {
    UnitGrid g;
    QLineEdit* editor = g.typeInto(0, 1, "B");
    ASSERT_NE(editor, nullptr);
    // Input methods are off in the scanned cell, so typing gives Latin characters only.
    EXPECT_FALSE(editor->testAttribute(Qt::WA_InputMethodEnabled));
    // Blanks, a tab and a control character around the code, as a scanner may send; only B778 is
    // stored.
    editor->setText(QStringLiteral(" \tB778\x1d "));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g.stored("txm", 1), "B778");
    // Not a scanned cell: taken as typed.
    editor = g.typeInto(0, 2, "2");
    ASSERT_NE(editor, nullptr);
    // The date cell keeps input methods on.
    EXPECT_TRUE(editor->testAttribute(Qt::WA_InputMethodEnabled));
}
