// The goods query window: its choices and date ranges, and a new goods list for
// every run with the criteria of that moment.
#include "db/dates.h"
#include "fixture.h"
#include "queries/ckmx.h"
#include "queries/query.h"
#include "support/screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

using namespace testing_support;

namespace {

// Item texts in index order, whatever is currently selected.
QStringList choices(QComboBox* box) {
    QStringList l;
    for (int i = 0; i < box->count(); ++i)
        l << box->itemText(i);
    return l;
}

// The modal steps are used in order, one per goods list opened; the run test opens two lists.
struct Query {
    TestDb db;
    ScriptedPrompter prompts;
    ScriptedModals modals;
    QList<QStringList> listed; // the grid lines of each goods list opened
    Query() {
        queries_test::addGoods(db.conn());
        modals.steps.push_back([this](QDialog& d) { record(d); });
        modals.steps.push_back([this](QDialog& d) { record(d); });
    }
    // The first cell of each grid line, the text before the first '|', is kept. ASSERT_NE only
    // returns from record, so a dialog of another kind adds no entry to listed.
    void record(QDialog& d) {
        auto* list = dynamic_cast<TckmxFrm*>(&d);
        ASSERT_NE(list, nullptr);
        QStringList hwids;
        for (const QString& line : lines(list->findChild<ui::DataGrid*>("DBGrid1")))
            hwids << line.section('|', 0, 0);
        listed << hwids;
    }
};

} // namespace

TEST(TqueryFrm, OffersTheChoicesWithTodayInDisabledRanges) {
    Query t;
    Screen<TqueryFrm> s(t.db.conn());
    EXPECT_EQ(s.w.windowTitle(), "仓库物品查询");
    EXPECT_EQ(choices(s.get<QComboBox>("cmbType")), QStringList({"笔记本", "显示器"}));
    EXPECT_EQ(choices(s.get<QComboBox>("cmbJhname")), QStringList({"华联电脑", "西湖数码"}));
    EXPECT_EQ(choices(s.get<QComboBox>("cmbXh")), QStringList({" X1", "P27"}));
    EXPECT_EQ(choices(s.get<QComboBox>("cmbKhmc")), QStringList({" 杭州华联"}));
    EXPECT_EQ(choices(s.get<QComboBox>("cmbIfIn")), QStringList({"出", "入"}));
    // No choice is preselected, so an untouched window sets no criterion.
    for (const char* box : {"cmbType", "cmbJhname", "cmbXh", "cmbKhmc", "cmbIfIn"})
        EXPECT_EQ(s.get<QComboBox>(box)->currentText(), "") << box;
    // The bar code edit turns off input methods, so typed keys reach it without being composed.
    EXPECT_FALSE(s.get<QLineEdit>("edttxm")->testAttribute(Qt::WA_InputMethodEnabled));
    // As the default button, btnSave is what Enter in an edit runs (see the next test).
    EXPECT_TRUE(s.button("btnSave")->isDefault());

    // The four date edits start on today, disabled, and are bounded by db::dates.
    for (const char* d : {"dtpRstart", "dtpRend", "dtpCstart", "dtpCend"}) {
        EXPECT_EQ(s.get<QDateEdit>(d)->date(), QDate::currentDate()) << d;
        EXPECT_FALSE(s.get<QDateEdit>(d)->isEnabled()) << d;
        // The days the system holds, no more and no fewer.
        EXPECT_EQ(s.get<QDateEdit>(d)->minimumDate(), db::dates::firstDay()) << d;
        EXPECT_EQ(s.get<QDateEdit>(d)->maximumDate(), db::dates::lastDay()) << d;
    }
    // cbxRk enables only the stock-in pair; a second click disables it again.
    s.get<QCheckBox>("cbxRk")->click();
    EXPECT_TRUE(s.get<QDateEdit>("dtpRstart")->isEnabled());
    EXPECT_TRUE(s.get<QDateEdit>("dtpRend")->isEnabled());
    EXPECT_FALSE(s.get<QDateEdit>("dtpCstart")->isEnabled());
    s.get<QCheckBox>("cbxRk")->click();
    EXPECT_FALSE(s.get<QDateEdit>("dtpRend")->isEnabled());
}

TEST(TqueryFrm, EachRunOpensANewGoodsListAndKeepsTheCriteria) {
    Query t;
    Screen<TqueryFrm> s(t.db.conn());
    // A run with no criteria still opens a list, which is empty: the {} entry of listed.
    s.press("btnSave"); // nothing typed: nothing listed
    s.get<QComboBox>("cmbXh")->setEditText(" x1 ");
    s.get<QComboBox>("cmbIfIn")->setEditText("入");
    s.get<QCheckBox>("cbxRk")->click();
    s.get<QDateEdit>("dtpRstart")->setDate(QDate(2024, 3, 1));
    s.get<QDateEdit>("dtpRend")->setDate(QDate(2024, 3, 1));
    // The Return key goes to the edit, and the default button runs the query. The criteria are
    // model " x1 ", state 入 and stock-in on 3/1, and the list shows hwid 5.
    QTest::keyClick(s.get<QLineEdit>("edttxm"), Qt::Key_Return); // Enter runs the query
    QApplication::processEvents();

    EXPECT_EQ(t.modals.count, 2);
    EXPECT_EQ(t.listed, QList<QStringList>({{}, {"5"}}));
    // The boxes keep what was typed, blanks included, for the next run.
    EXPECT_EQ(s.get<QComboBox>("cmbXh")->currentText(), " x1 ");
    EXPECT_TRUE(s.get<QCheckBox>("cbxRk")->isChecked());
    EXPECT_FALSE(s.w.sqlWhere.isEmpty());
    EXPECT_TRUE(t.prompts.shown.empty()) << t.prompts.last().toStdString();

    // Closing clears sqlWhere and hides the window.
    s.press("btnClose");
    EXPECT_TRUE(s.w.sqlWhere.isEmpty());
    EXPECT_FALSE(s.w.isVisible());
}
