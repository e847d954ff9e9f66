// A date typed whole into a date box, as the box shows it.
#include "db/dates.h"
#include "ui/datebox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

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
