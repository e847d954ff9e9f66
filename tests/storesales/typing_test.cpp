// Typing into the details of a sale key by key, as a clerk does: dates and
// 套数 are taken when the box is left, on Enter and on Save, in the entry
// window and in the result window alike.
#include "sales.h"
#include "storesales/mc.h"
#include "storesales/mccx.h"
#include "storesales/salesquery.h"
#include "support/desktop.h"
#include "support/goods.h"
#include "support/screen.h"

#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>

using namespace testing_support;

namespace {

enum class Leave { Tab, Enter, Save };

struct Typed {
    const char* box;
    QString text;
    Leave leave;
    const char* column;
    db::Value stored; // as the file reads it back
};

// The two windows over one sale: the entry window after 增加 and saving, the
// result window on a listed sale.
struct Windows {
    TestDb db;
    ScriptedPrompter prompter;
    qint64 listed = 0;

    Windows() {
        addJxs(db.conn(), "A店", "杭州", "mc");
        listed = addSale(db.conn(), "张三");
    }
    std::unique_ptr<storesales::SalesForm> entry() {
        auto w = std::make_unique<TmcFrm>(db.conn());
        show(*w);
        QTest::mouseClick(w->findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
        return w;
    }
    std::unique_ptr<storesales::SalesForm> result() {
        auto w = std::make_unique<TmccxFrm>(db.conn());
        storesales::SalesQuery q;
        q.khxm = "张三";
        w->sqlWhere = storesales::salesCriteria(q);
        show(*w);
        return w;
    }
    static void show(QWidget& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    }
};

QLineEdit* box(QWidget& w, const char* name) {
    auto* e = w.findChild<QLineEdit*>(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
}

// Selects what the box shows and types over it, key by key.
void typeOver(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QApplication::processEvents();
    keys(e, text);
}

void save(QWidget& w) {
    QTest::mouseClick(w.findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    QApplication::processEvents();
}

db::Value storedOf(db::Connection& c, const char* column, qint64 mcid) {
    return c.scalar(QStringLiteral("select %1 from mcxs where mcid = ?").arg(QLatin1String(column)), {mcid});
}

} // namespace

VELMORA_ON_EACH_ENGINE(SaleTyping);

// Each key of a date or of 套数 would make no value on its own; the whole text
// goes into the sale, its year included, however the box is left.
TEST_P(SaleTyping, DatesAndSetsTypedKeyByKeyAreStoredWhole) {
    Windows t;
    const Typed cases[] = {
        {"edtGjrq", "2024/3/5", Leave::Tab, "gjrq", QDate(2024, 3, 5)},
        {"edtShrq", "2024-03-06 10:30", Leave::Enter, "shrq", QDateTime(QDate(2024, 3, 6), QTime(10, 30))},
        {"edtTs", "-5", Leave::Save, "ts", -5},
        {"edtTs", "12", Leave::Tab, "ts", 12},
        {"edtShrq", "9999/12/31", Leave::Save, "shrq", QDate(9999, 12, 31)},
        {"edtGjrq", "0100/1/1", Leave::Enter, "gjrq", QDate(100, 1, 1)},
    };
    for (const bool entry : {true, false}) {
        auto w = entry ? t.entry() : t.result();
        for (const Typed& c : cases) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2 %3").arg(entry ? "卖场销售" : "卖场销售查询", c.box, c.text).toStdString());
            QLineEdit* e = box(*w, c.box);
            typeOver(e, c.text);
            EXPECT_EQ(e->text(), c.text);
            if (c.leave == Leave::Tab)
                QTest::keyClick(e, Qt::Key_Tab);
            else if (c.leave == Leave::Enter)
                QTest::keyClick(e, Qt::Key_Return);
            QApplication::processEvents();
            if (c.leave != Leave::Save) { // taken already: the box shows the value as the row holds it
                EXPECT_EQ(e->text(), c.stored.toString());
            }
            save(*w);
            EXPECT_EQ(t.prompter.texts(), QStringList());
            const qint64 mcid = w->sales().value("mcid").toInt();
            EXPECT_EQ(storedOf(t.db.conn(), c.column, mcid).toString(), c.stored.toString());
        }
        // The entry window stored one new sale with its presets; the result window none.
        EXPECT_EQ(t.db.conn().scalar("select count(*) from mcxs").toInt(), 2);
        EXPECT_EQ(storedOf(t.db.conn(), "finish", w->sales().value("mcid").toInt()).toString(), "否");
    }
}

// A text that is no date or no 套数 is refused naming the field, when the box
// is left and again when saving; it stays in its box with the focus and
// nothing of the sale is stored until it is mended.
TEST_P(SaleTyping, RefusedTextStaysInItsBoxWithTheFocus) {
    Windows t;
    const QString range = QStringLiteral("不在有效的日期范围内（0100-01-01 至 9999-12-31）");
    const struct {
        const char* box;
        QString text;
        QString refusal;
    } cases[] = {
        {"edtShrq", "2", "送货日期: '2' 不是有效的日期"},
        {"edtGjrq", "2024/2/30", "购机日期: '2024/2/30' 不是有效的日期"},
        {"edtGjrq", "-2024-01-01", "购机日期: '-2024-01-01' " + range},
        {"edtShrq", "0099/12/31", "送货日期: '0099/12/31' " + range},
        {"edtTs", "1x", "套数: '1x' 不是有效的整数值"},
        {"edtTs", QStringLiteral("1") + QChar(0) + QStringLiteral(" 2"), "套数不能包含空字符！"}, // pasted
        {"edtTs", "40000", "套数: '40000' 必须在 -32768 到 32767 之间"},
    };
    for (const bool entry : {true, false}) {
        auto w = entry ? t.entry() : t.result();
        if (entry)
            save(*w);
        const qint64 mcid = w->sales().value("mcid").toInt();
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(entry ? "卖场销售" : "卖场销售查询", c.box).toStdString());
            t.prompter.clear();
            const QStringList before = rows(t.db.conn(), "select * from mcxs order by mcid");
            QLineEdit* e = box(*w, c.box);
            typeOver(box(*w, "edtKhxm"), "李四");
            if (c.text.contains(QChar(0))) { // no key makes a NUL: pasted
                e->setFocus();
                e->selectAll();
                QApplication::clipboard()->setText(c.text);
                QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
            } else {
                typeOver(e, c.text);
            }
            QTest::keyClick(e, Qt::Key_Tab);
            QApplication::processEvents();
            save(*w);
            ASSERT_EQ(t.prompter.shown.size(), 2u);
            for (const auto& shown : t.prompter.shown) {
                EXPECT_EQ(shown.kind, ScriptedPrompter::Kind::Stop);
                EXPECT_EQ(shown.text, c.refusal);
            }
            EXPECT_EQ(e->text(), c.text);
            EXPECT_TRUE(e->hasFocus());
            EXPECT_EQ(rows(t.db.conn(), "select * from mcxs order by mcid"), before);

            // Mended (emptied): the sale is stored with the name typed before.
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Delete);
            save(*w);
            EXPECT_EQ(t.prompter.shown.size(), 2u);
            EXPECT_EQ(storedOf(t.db.conn(), "khxm", mcid).toString(), "李四");
            typeOver(box(*w, "edtKhxm"), "张三");
            save(*w);
        }
    }
}

// Every command that stores the sale or leaves it takes the typed text first:
// a text that is no date stops it, and the text stays where it was typed.
TEST_P(SaleTyping, ARefusedDateStopsEveryCommandThatStoresOrLeavesTheSale) {
    Windows t;
    addSale(t.db.conn(), "李四");
    FakeDesktop desk;
    const struct {
        const char* what;
        std::function<void(storesales::SalesForm&)> command;
    } commands[] = {
        {"保存", [](auto& w) { save(w); }},
        {"Excel", [](auto& w) { QTest::mouseClick(w.template findChild<QPushButton*>("BitBtn3"), Qt::LeftButton); }},
        {"增加", [](auto& w) { QTest::mouseClick(w.template findChild<QPushButton*>("btnAdd"), Qt::LeftButton); }},
        {"another sale",
         [](auto& w) { select(w.template findChild<ui::DataGrid*>("dbgMcxs"), w.sales().currentRow() == 0 ? 1 : 0); }},
    };
    auto w = t.entry(); // a new sale after the two listed
    save(*w);
    const int row = w->sales().currentRow();
    const QStringList before = rows(t.db.conn(), "select * from mcxs order by mcid");
    QLineEdit* e = box(*w, "edtShrq");
    typeOver(e, "2024/3");
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        t.prompter.clear();
        c.command(*w);
        QApplication::processEvents();
        EXPECT_EQ(t.prompter.texts(), QStringList{"送货日期: '2024/3' 不是有效的日期"});
        EXPECT_EQ(e->text(), "2024/3");
        EXPECT_TRUE(e->hasFocus());
        EXPECT_EQ(w->sales().currentRow(), row);
        EXPECT_EQ(rows(t.db.conn(), "select * from mcxs order by mcid"), before);
    }
    EXPECT_TRUE(desk.opened.isEmpty());
    EXPECT_EQ(w->sales().count(), 3);
}

// With no sale current there is nothing to type into: keys go nowhere and
// Save stores no sale without 增加's presets; the result window never adds one.
TEST_P(SaleTyping, NoSaleCurrentNoDetailsToTypeInto) {
    TestDb db;
    ScriptedPrompter prompter;
    TmcFrm entry(db.conn());
    Windows::show(entry);
    auto* details = entry.findChild<QGroupBox*>("GroupBox1");
    EXPECT_FALSE(details->isEnabled());
    typeOver(box(entry, "edtKhxm"), "张三");
    typeOver(box(entry, "edtGjrq"), "2024/3/5");
    save(entry);
    EXPECT_EQ(db.conn().scalar("select count(*) from mcxs").toInt(), 0);

    QTest::mouseClick(entry.findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
    EXPECT_TRUE(details->isEnabled());
    typeOver(box(entry, "edtKhxm"), "张三");
    save(entry);
    EXPECT_EQ(rows(db.conn(), "select khxm, finish from mcxs"), QStringList{"张三|否"});

    TmccxFrm result(db.conn()); // no criteria: no sale listed
    Windows::show(result);
    EXPECT_FALSE(result.findChild<QGroupBox*>("GroupBox1")->isEnabled());
    typeOver(box(result, "edtKhxm"), "李四");
    save(result);
    EXPECT_EQ(rows(db.conn(), "select khxm, finish from mcxs"), QStringList{"张三|否"});
    EXPECT_EQ(prompter.texts(), QStringList());
}
