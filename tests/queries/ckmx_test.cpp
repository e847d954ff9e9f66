// The goods list: what it lists, hand corrections by key with the values read,
// delete, count, Excel and close.
#include "export/xlsxsheet.h"
#include "fixture.h"
#include "queries/ckmx.h"
#include "queries/goodscriteria.h"
#include "support/desktop.h"
#include "support/screen.h"
#include "support/zipread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace testing_support;

namespace {

// unit gives the whole hwgl row as a single '|'-joined string, so a test can compare the row
// before and after, or edit one value inside it.
struct Goods {
    TestDb db;
    ScriptedPrompter prompts;
    Goods() { queries_test::addGoods(db.conn()); }
    QStringList unit(int hwid) {
        return rows(db.conn(), QStringLiteral("select hwid, txm, hwmc, jhid, type_id, rkrq, ckrq, if_in, khmc, khtel, "
                                              "khaddress, remark, pjh from hwgl where hwid = %1")
                                   .arg(hwid));
    }
};

// Screen<> shows the window at once; the criteria must be there before.
std::unique_ptr<TckmxFrm> open(db::Connection& c, const queries::GoodsQuery& q) {
    // processEvents lets the window read its list before the caller inspects it.
    auto w = std::make_unique<TckmxFrm>(c);
    w->sqlWhere = queries::goodsCriteria(q);
    w->show();
    QApplication::processEvents();
    return w;
}

// The days of stock-in of all three units.
queries::GoodsQuery allThree() {
    // This range covers the stock-in days of the three units that addGoods adds.
    queries::GoodsQuery q;
    q.stockIn = queries::DayRange{QDate(2024, 3, 1), QDate(2024, 3, 2)};
    return q;
}

// EXPECT rather than ASSERT, since gtest's ASSERT only works in functions returning void; a
// missing child is reported by name and null is returned.
template <class T>
T* get(TckmxFrm& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void press(TckmxFrm& w, const char* name) {
    get<QPushButton>(w, name)->click();
    QApplication::processEvents();
}

// Selecting everything first makes the typed text replace the old value; an empty text is entered
// as Delete, because typing nothing would leave the old text selected but still there.
void typeInto(TckmxFrm& w, const char* name, const QString& text) {
    auto* e = get<QLineEdit>(w, name);
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        keys(e, text);
}

// ASSERT works here because the function returns void. activated is emitted by hand because
// setCurrentIndex alone does not emit it.
void choose(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
}

} // namespace

VELMORA_ON_EACH_ENGINE(GoodsListWindow);

TEST_P(GoodsListWindow, ListsTheUnitsFoundInHwidOrderWithNames) {
    Goods t;
    auto w = open(t.db.conn(), allThree());
    EXPECT_EQ(w->windowTitle(), "货物查询");
    auto* grid = get<ui::DataGrid>(*w, "DBGrid1");
    EXPECT_EQ(headers(grid), QStringList({"序号", "条形码", "货物型号", "进货单位", "入库日期", "出库日期", "客户名称",
                                          "客户电话", "货物类别", "客户地址", "出入库"}));
    const QStringList shown = lines(grid);
    ASSERT_EQ(shown.size(), 3);
    // The first four cells are hwid, code, model and supplier; the supplier's trailing space is
    // kept as shown.
    EXPECT_EQ(shown[0].section('|', 0, 3), "3|TX-1|X1|华联电脑 ");
    EXPECT_EQ(shown[0].section('|', 6, 10), "杭州华联|0571-1| 笔记本||出");
    EXPECT_EQ(shown[1].section('|', 0, 0), "5");
    // Unit 7 has no code, so its second cell is empty.
    EXPECT_EQ(shown[2].section('|', 0, 3), "7||P27|西湖数码");
    // The edit boxes follow the current row, which is the first unit, hwid 3.
    EXPECT_EQ(get<QLineEdit>(*w, "edtHwid")->text(), "3");
    EXPECT_TRUE(get<QLineEdit>(*w, "edtHwid")->isReadOnly());
    EXPECT_EQ(get<QComboBox>(*w, "dlkJhdw")->currentText(), "华联电脑 ");
    EXPECT_EQ(get<QComboBox>(*w, "dlkType")->currentText(), " 笔记本");
}

TEST_P(GoodsListWindow, WithoutCriteriaListsNothingAndCounts) {
    Goods t;
    auto w = open(t.db.conn(), {});
    auto* total = get<QCheckBox>(*w, "cbxTotal");
    EXPECT_EQ(total->text(), "统计记录数");
    // The check box cycles: checked it shows the count, unchecked again it reads "统计台数".
    total->click();
    EXPECT_EQ(total->text(), "共0台");
    total->click();
    EXPECT_EQ(total->text(), "统计台数");

    // With criteria set, the same check box counts the three units.
    auto full = open(t.db.conn(), allThree());
    get<QCheckBox>(*full, "cbxTotal")->click();
    EXPECT_EQ(get<QCheckBox>(*full, "cbxTotal")->text(), "共3台");
}

TEST_P(GoodsListWindow, StateSetBackByHandKeepsTheOtherColumns) {
    Goods t;
    const QStringList before = t.unit(3);
    auto w = open(t.db.conn(), allThree());
    auto* state = get<QComboBox>(*w, "cmbIfIn");
    state->lineEdit()->selectAll();
    // The state is typed into the combo's line edit, and saving changes only if_in in the row.
    keys(state->lineEdit(), "入");
    press(*w, "btnSave");
    QStringList expected = before;
    expected[0].replace("|出|", "|入|");
    EXPECT_EQ(t.unit(3), expected);
    EXPECT_TRUE(t.prompts.shown.empty()) << t.prompts.last().toStdString();
}

TEST_P(GoodsListWindow, SupplierAndCategoryChosenByNameStoreTheirKeysOnAMove) {
    Goods t;
    auto w = open(t.db.conn(), allThree());
    choose(get<QComboBox>(*w, "dlkJhdw"), "西湖数码");
    choose(get<QComboBox>(*w, "dlkType"), "显示器");
    // Selecting row 1 stores the row being left, with supplier 西湖数码 and category 显示器 saved as
    // their ids, 2 and 2.
    select(get<ui::DataGrid>(*w, "DBGrid1"), 1); // moving on stores the row left
    EXPECT_EQ(rows(t.db.conn(), "select jhid, type_id from hwgl where hwid = 3"), QStringList({"2|2"}));
    EXPECT_EQ(lines(get<ui::DataGrid>(*w, "DBGrid1"))[0].section('|', 3, 3), "西湖数码");
}

TEST_P(GoodsListWindow, TypedTextIsTrimmedAndEmptyStoredAsNull) {
    Goods t;
    auto w = open(t.db.conn(), allThree());
    typeInto(*w, "edtKhtel", "");
    typeInto(*w, "edtRemark", "  退货复检 ");
    press(*w, "btnSave");
    // The emptied phone is stored as null (shown as "<null>"), the remark is trimmed, and the
    // untouched customer keeps its value.
    EXPECT_EQ(rows(t.db.conn(), "select khtel, remark, khmc from hwgl where hwid = 3"),
              QStringList({"<null>|退货复检|杭州华联"}));
}

// A date is taken when the user leaves its box or saves; a text that is no
// date stays in the box with the focus, and nothing of the row is stored
// until it is mended.
TEST_P(GoodsListWindow, RefusalsKeepTheEditPending) {
    Goods t;
    const QStringList before = t.unit(3);
    auto w = open(t.db.conn(), allThree());
    // The window is made active so that hasFocus can be checked further on.
    QApplication::setActiveWindow(w.get());
    // Thirty-six characters is one over the 35-character limit the prompt states.
    typeInto(*w, "edtTxm", QString(36, 'A'));
    press(*w, "btnSave");
    EXPECT_EQ(t.prompts.texts(), QStringList({"条形码最多35个字符！"}));
    EXPECT_TRUE(w->units().isModified());

    typeInto(*w, "edtTxm", "TX-9");
    auto* date = get<QLineEdit>(*w, "edtRkrq");
    // Month 13 is not a date; Tab leaves the box, which is when the date is checked.
    typeInto(*w, "edtRkrq", "2024-13-45");
    QTest::keyClick(date, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(t.prompts.shown.size(), 2u);
    EXPECT_EQ(t.prompts.shown[1].kind, ScriptedPrompter::Kind::Stop);
    EXPECT_EQ(t.prompts.shown[1].text, "入库日期: '2024-13-45' 不是有效的日期");
    EXPECT_EQ(date->text(), "2024-13-45");
    EXPECT_TRUE(date->hasFocus());
    EXPECT_TRUE(w->units().isModified());
    EXPECT_EQ(t.unit(3), before);

    press(*w, "btnSave"); // the box's text is taken first: refused again
    {
        // The export is refused before any file is written, so the desktop opens nothing.
        FakeDesktop desk; // and so before an export walks the list
        press(*w, "BitBtn2");
        EXPECT_TRUE(desk.opened.isEmpty());
    }
    EXPECT_EQ(t.prompts.texts().mid(2), QStringList(2, "入库日期: '2024-13-45' 不是有效的日期"));
    EXPECT_EQ(date->text(), "2024-13-45");
    EXPECT_EQ(t.unit(3), before);

    // With a valid date, one save stores both pending edits and adds no prompt, leaving the total
    // at four.
    typeInto(*w, "edtRkrq", "2024-03-09");
    press(*w, "btnSave");
    EXPECT_EQ(t.prompts.shown.size(), 4u);
    QStringList expected = before;
    // The dates are replaced in db::Value's string form, so the expected row prints them the same
    // way unit reads them.
    expected[0]
        .replace("|TX-1|", "|TX-9|")
        .replace(db::Value(QDate(2024, 3, 1)).toString(), db::Value(QDate(2024, 3, 9)).toString());
    EXPECT_EQ(t.unit(3), expected);
}

TEST_P(GoodsListWindow, DeleteAsksThenRemovesTheUnitAndRefusesOnAnEmptyList) {
    Goods t;
    auto w = open(t.db.conn(), allThree());
    // The first confirm is answered no, so all three rows remain; the second delete removes hwid
    // 3, the current row.
    t.prompts.answers = {false};
    press(*w, "btnDel");
    EXPECT_EQ(rows(t.db.conn(), "select count(*) from hwgl"), QStringList({"3"}));
    press(*w, "btnDel");
    EXPECT_EQ(t.prompts.texts(), QStringList({"确认要删除此条记录吗?", "确认要删除此条记录吗?"}));
    EXPECT_EQ(rows(t.db.conn(), "select hwid from hwgl order by hwid"), QStringList({"5", "7"}));
    EXPECT_EQ(w->units().count(), 2);

    // On an empty list the confirm is still asked, and only then comes the Stop prompt.
    auto empty = open(t.db.conn(), {});
    t.prompts.clear();
    press(*empty, "btnDel");
    ASSERT_EQ(t.prompts.shown.size(), 2u);
    EXPECT_EQ(t.prompts.shown[0].text, "确认要删除此条记录吗?");
    EXPECT_EQ(t.prompts.shown[1].kind, ScriptedPrompter::Kind::Stop);
    EXPECT_EQ(t.prompts.shown[1].text, "列表中没有记录，无法删除");
    EXPECT_EQ(rows(t.db.conn(), "select count(*) from hwgl"), QStringList({"2"}));
}

TEST_P(GoodsListWindow, CloseDiscardsAPendingEdit) {
    Goods t;
    const QStringList before = t.unit(3);
    auto w = open(t.db.conn(), allThree());
    typeInto(*w, "edtKhmc", "改错的客户");
    press(*w, "btnClose");
    EXPECT_FALSE(w->isVisible());
    // The window is destroyed before the row is read, so no save on teardown can hide a change.
    w.reset();
    EXPECT_EQ(t.unit(3), before);
}

TEST_P(GoodsListWindow, ExcelWritesTheGoodsListWithItsNames) {
    Goods t;
    FakeDesktop desk;
    auto w = open(t.db.conn(), allThree());
    press(*w, "BitBtn2");
    EXPECT_TRUE(t.prompts.shown.empty()) << t.prompts.last().toStdString();
    ASSERT_EQ(desk.opened.size(), 1);
    EXPECT_TRUE(QFileInfo(desk.opened[0]).fileName().contains("仓库查询统计"));
    // The names may be in the shared strings or written inline in the sheet, so both parts are
    // searched.
    const QString strings = QString::fromUtf8(readZipMember(desk.opened[0], "xl/sharedStrings.xml") +
                                              readZipMember(desk.opened[0], "xl/worksheets/sheet1.xml"));
    for (const char* text : {"仓库查询统计", "进货单位", "华联电脑", "西湖数码", "笔记本", "杭州华联"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
}

// Another desk changes a unit after this list read it: the list's stale
// values must not overwrite that change.
TEST_P(GoodsListWindow, AStaleUnitIsNeitherOverwrittenNorDeleted) {
    Goods t;
    // A second connection stands for another desk changing the unit after this list has read it.
    auto other = t.db.openAnother();
    auto w = open(t.db.conn(), allThree());
    other->exec("update hwgl set khmc = '另一台的客户' where hwid = 3");
    typeInto(*w, "edtRemark", "本台备注");
    press(*w, "btnSave");
    EXPECT_EQ(t.prompts.last(), "此记录已被其他操作员修改或删除，请重新打开窗口查看！");
    // The other desk's customer is kept and this desk's remark is not stored, so the remark is
    // still null.
    EXPECT_EQ(rows(t.db.conn(), "select khmc, remark from hwgl where hwid = 3"), QStringList({"另一台的客户|<null>"}));
}
