// A date typed whole into a date box, as the box shows it.
#include "db/dates.h"
#include "support/scripted.h"
#include "ui/datebox.h"
#include "ui/forms.h"
#include "ui/pending.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A box showing 2026-03-01 and another to leave it for.
struct Boxes {
    QWidget window;
    ui::DateBox* box = new ui::DateBox(&window);
    QLineEdit* next = new QLineEdit(&window);
    explicit Boxes(const QString& format) {
        box->setDisplayFormat(format);
        box->setDate(QDate(2026, 3, 1));
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
};

} // namespace

// Whichever part the cursor is in when typing starts (the first one after Tab,
// none selected after a click), the typed year, month and day are taken: a box
// showing 2026 takes 2024, a year of four digits does not skip the month.
TEST(DateBox, TakesADateTypedWholeAsTheBoxShowsIt) {
    const struct {
        const char* format;
        const char* typed;
        QDate date;
    } cases[] = {
        {"yyyy/M/d", "2024/3/5", {2024, 3, 5}},       {"yyyy/M/d", "2024/12/25", {2024, 12, 25}},
        {"yyyy/M/d", "2024/1/5", {2024, 1, 5}},       {"yyyy/MM/dd", "2024/03/05", {2024, 3, 5}},
        {"yyyy-MM-dd", "1999-11-30", {1999, 11, 30}}, {"M/d/yyyy", "3/5/2024", {2024, 3, 5}},
        {"M/d/yyyy", "12/25/2024", {2024, 12, 25}},   {"d.M.yyyy", "5.3.2024", {2024, 3, 5}},
        {"d MMM yyyy", "5 Mar 2024", {2024, 3, 5}},   {"d MMM yyyy", "25 Dec 2024", {2024, 12, 25}},
    };
    for (const auto& c : cases) {
        for (const bool clicked : {false, true}) {
            SCOPED_TRACE(std::string(c.format) + " " + c.typed + (clicked ? " after a click" : " after Tab"));
            Boxes b{QString::fromLatin1(c.format)};
            b.box->setFocus(Qt::TabFocusReason);
            if (clicked) { // the cursor at the start of the text, nothing selected
                b.box->setCurrentSectionIndex(0);
                b.box->findChild<QLineEdit*>()->deselect();
            }
            QTest::keyClicks(b.box, QString::fromLatin1(c.typed));
            b.next->setFocus();
            QApplication::processEvents();
            EXPECT_EQ(b.box->date().toString(Qt::ISODate), c.date.toString(Qt::ISODate));
        }
    }
}

TEST(DateBox, KeepsToTheDaysTheSystemHolds) {
    Boxes b{"yyyy/M/d"};
    EXPECT_EQ(b.box->minimumDate(), db::dates::firstDay());
    EXPECT_EQ(b.box->maximumDate(), db::dates::lastDay());
    b.box->setDate(QDate(50, 1, 1));
    EXPECT_EQ(b.box->date(), db::dates::firstDay());
}

namespace {

// A dialog with a labelled date box showing 2026-03-01, a box to leave it
// for and a default button, active with the focus in the date box.
struct Form {
    testing_support::ScriptedPrompter prompts;
    QDialog window;
    ui::DateBox* box = ui::dateBox(QStringLiteral("dtpRkrq"), &window);
    QLineEdit* next = new QLineEdit(&window);
    QPushButton* ok = ui::button(QStringLiteral("入库 &a"), QStringLiteral("btnAdd"), &window);
    Form() {
        auto* l = new QVBoxLayout(&window);
        l->addWidget(ui::labelFor(QStringLiteral("入库日期"), box, &window));
        l->addWidget(box);
        l->addWidget(next);
        l->addWidget(ok);
        ok->setDefault(true);
        box->setDisplayFormat(QStringLiteral("yyyy/M/d"));
        box->setDate(QDate(2026, 3, 1));
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    QLineEdit* edit() const { return box->findChild<QLineEdit*>(); }
    // Keys go where the keyboard types, as a user's do.
    void type(const QString& text) {
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, c.toLatin1());
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, m);
        QApplication::processEvents();
    }
};

// Where the cursor stands when typing starts.
enum class Start { TabbedIn, AtStart, InTheMiddle, AtEnd, AfterSelectAll, Emptied };

void placeCursor(Form& f, Start start) {
    switch (start) {
    case Start::TabbedIn: break; // the first part selected
    case Start::AtStart: f.edit()->setCursorPosition(0); break;
    case Start::InTheMiddle: f.edit()->setCursorPosition(6); break; // "2026/3|/1", as a click leaves it
    case Start::AtEnd: f.edit()->setCursorPosition(f.edit()->text().size()); break;
    case Start::AfterSelectAll: f.press(Qt::Key_A, Qt::ControlModifier); break;
    case Start::Emptied:
        f.press(Qt::Key_A, Qt::ControlModifier);
        f.press(Qt::Key_Backspace);
        break;
    }
    if (start != Start::TabbedIn && start != Start::AfterSelectAll && start != Start::Emptied)
        f.edit()->deselect();
}

// How the user is done with the box.
enum class Done { Leaving, ClickingAway, Enter, Command };

bool finish(Form& f, Done done) {
    switch (done) {
    case Done::Leaving: f.press(Qt::Key_Tab); break;
    case Done::ClickingAway: f.next->setFocus(Qt::MouseFocusReason); break;
    case Done::Enter: f.press(Qt::Key_Return); break;
    case Done::Command: return ui::takePendingInput(&f.window);
    }
    QApplication::processEvents();
    return true;
}

} // namespace

// A date typed whole is taken exactly as typed, wherever the cursor stood
// and however the user is done with the box.
TEST(DateBox, TakesTheWholeTypedDateFromAnyCursorPosition) {
    const char* const typed[] = {"2024/3/5", "2025/12/1", "1999/11/30", "2026/3/1"};
    const Start starts[] = {Start::TabbedIn, Start::AtStart,        Start::InTheMiddle,
                            Start::AtEnd,    Start::AfterSelectAll, Start::Emptied};
    for (const char* text : typed) {
        for (const Start start : starts) {
            for (const Done done : {Done::Leaving, Done::ClickingAway, Done::Enter, Done::Command}) {
                SCOPED_TRACE(std::string(text) + " start " + std::to_string(int(start)) + " done " +
                             std::to_string(int(done)));
                Form f;
                placeCursor(f, start);
                f.type(QString::fromLatin1(text));
                EXPECT_EQ(f.edit()->text(), QString::fromLatin1(text)); // as typed while typing
                EXPECT_TRUE(finish(f, done));
                EXPECT_EQ(f.box->date(), QDate::fromString(QString::fromLatin1(text), "yyyy/M/d"));
                EXPECT_FALSE(f.box->isPending());
                EXPECT_EQ(f.edit()->text(), f.box->date().toString("yyyy/M/d"));
                EXPECT_TRUE(f.prompts.shown.empty()) << f.prompts.last().toStdString();
            }
        }
    }
}

// A text that is no date of the days the system holds is refused naming the
// box, in the words a bound box uses; the box keeps the text and the focus,
// and Enter does not go on to the default button.
TEST(DateBox, RefusesATextThatIsNoDateAndKeepsIt) {
    const struct {
        const char* typed;
        const char* refusal;
    } cases[] = {
        {"2026/2/30", "入库日期: '2026/2/30' 不是有效的日期"},
        {"10000/1/1", "入库日期: '10000/1/1' 不是有效的日期"},
        {"0099/12/31", "入库日期: '0099/12/31' 不在有效的日期范围内（0100-01-01 至 9999-12-31）"},
        {"2026/13/1", "入库日期: '2026/13/1' 不是有效的日期"},
        {"3/5", "入库日期: '3/5' 不是有效的日期"},
    };
    for (const auto& c : cases) {
        for (const Done done : {Done::Leaving, Done::ClickingAway, Done::Enter, Done::Command}) {
            SCOPED_TRACE(std::string(c.typed) + " done " + std::to_string(int(done)));
            Form f;
            QSignalSpy pressed(f.ok, &QPushButton::clicked);
            placeCursor(f, Start::InTheMiddle);
            f.type(QString::fromLatin1(c.typed));
            EXPECT_EQ(finish(f, done), done != Done::Command);
            EXPECT_EQ(f.prompts.texts(), QStringList{QString::fromUtf8(c.refusal)});
            EXPECT_EQ(f.edit()->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(f.box->date(), QDate(2026, 3, 1));
            EXPECT_TRUE(f.box->isPending());
            EXPECT_EQ(QApplication::focusWidget(), f.box);
            EXPECT_EQ(pressed.count(), 0);
            // Mended in the box, it is taken.
            f.press(Qt::Key_A, Qt::ControlModifier);
            f.type("2024/2/29");
            f.press(Qt::Key_Return);
            EXPECT_EQ(f.box->date(), QDate(2024, 2, 29));
            EXPECT_EQ(f.prompts.shown.size(), 1u);
        }
    }
}

// The arrow keys step the date shown, or the date typed; Esc gives the typed
// text up; a date set from outside (the calendar) replaces it.
TEST(DateBox, StepsAndTheCalendarStillWork) {
    {
        Form f; // the year selected
        f.press(Qt::Key_Up);
        EXPECT_EQ(f.box->date(), QDate(2027, 3, 1));
        f.press(Qt::Key_Down);
        f.press(Qt::Key_Down);
        EXPECT_EQ(f.box->date(), QDate(2025, 3, 1));
    }
    {
        Form f;
        f.type("2024/3/5");
        f.press(Qt::Key_Up);
        EXPECT_FALSE(f.box->isPending());
        // One step from the typed date, not from 2026.
        EXPECT_NE(f.box->date(), QDate(2024, 3, 5));
        EXPECT_LE(std::abs(f.box->date().daysTo(QDate(2024, 3, 5))), 366);
    }
    {
        Form f;
        f.type("2024/3/5");
        f.press(Qt::Key_Escape);
        EXPECT_FALSE(f.box->isPending());
        EXPECT_EQ(f.edit()->text(), "2026/3/1");
        EXPECT_EQ(f.box->date(), QDate(2026, 3, 1));
    }
    {
        Form f;
        f.type("2024/3/");
        f.box->setDate(QDate(2025, 7, 9)); // as the calendar popup sets it
        EXPECT_FALSE(f.box->isPending());
        EXPECT_EQ(f.edit()->text(), "2025/7/9");
        f.press(Qt::Key_Tab);
        EXPECT_EQ(f.box->date(), QDate(2025, 7, 9));
        EXPECT_TRUE(f.prompts.shown.empty());
    }
}
