// Every window of the program, made as its menu command or its caller makes
// it, over a desk's everyday data: where the focus starts, how Enter answers
// on each button, and (when VELMORA_SHOTS names a folder) a picture of each.
#include "app/OpLogin.h"
#include "app/about.h"
#include "app/firstStart.h"
#include "app/mainFrm.h"
#include "app/modiPass.h"
#include "data/dataset.h"
#include "desk.h"
#include "history/hwll.h"
#include "masterdata/cktype.h"
#include "masterdata/dwxx.h"
#include "masterdata/hwxh.h"
#include "masterdata/jhdw.h"
#include "masterdata/jxs.h"
#include "masterdata/oper.h"
#include "outbound/ck.h"
#include "outbound/th.h"
#include "pickers/jxsSelect.h"
#include "pickers/xhSelect.h"
#include "queries/ckmx.h"
#include "queries/goodscriteria.h"
#include "queries/query.h"
#include "reports/kchz.h"
#include "screens/windows.h"
#include "stockin/rkgl.h"
#include "stocktake/pd.h"
#include "storesales/mc.h"
#include "storesales/mccx.h"
#include "storesales/querymc.h"
#include "storesales/salesquery.h"
#include "support/screen.h"
#include "ui/placement.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

using namespace testing_support;

using namespace screens_test;

TEST(EveryWindow, AllTwentyFourAreHere) {
    QStringList names;
    for (const Window& w : windows())
        names << w.name;
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 24);
}

// Opened, each window puts the focus into the first box a user types into,
// never into a box that only shows (货物查询's 序号) or a list that only shows.
TEST(EveryWindow, TheFocusStartsInTheFirstBoxAUserTypesInto) {
    for (const Window& made : windows()) {
        if (!*made.firstBox)
            continue;
        SCOPED_TRACE(made.name);
        Desk d;
        const std::unique_ptr<QWidget> w = made.make(d);
        activate(w.get());
        QWidget* box = w->findChild<QWidget*>(QString::fromLatin1(made.firstBox));
        ASSERT_NE(box, nullptr) << made.firstBox;
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(hasFocusIn(w.get(), box))
            << "the focus is in " << (focus ? focus->objectName().toStdString() : "nothing") << ", not "
            << made.firstBox;
        EXPECT_TRUE(d.prompts.shown.empty()) << d.prompts.last().toStdString();
    }
}

// Every list of goods units that a window can write (a correction, a
// deletion, new units) writes them as moves of units, with their history;
// made with a plain table writer, its edits would leave no record.
TEST(EveryWindow, ItsListsOfGoodsUnitsWriteThemAsMovesOfUnits) {
    int lists = 0;
    for (const Window& made : windows()) {
        SCOPED_TRACE(made.name);
        Desk d;
        const std::unique_ptr<QWidget> w = made.make(d);
        for (const data::DataSet* list : w->findChildren<data::DataSet*>()) {
            if (list->table().compare("hwgl", Qt::CaseInsensitive) != 0)
                continue;
            ++lists;
            EXPECT_TRUE(list->hasRowWriter()) << list->objectName().toStdString();
        }
    }
    EXPECT_GT(lists, 0);
}

// Enter on a focused button presses that button, in every window.
TEST(EveryWindow, EnterOnAFocusedButtonPressesIt) {
    for (const Window& made : windows()) {
        SCOPED_TRACE(made.name);
        Desk d;
        const std::unique_ptr<QWidget> w = made.make(d);
        activate(w.get());
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b))
                continue;
            if (!b->isVisibleTo(w.get()) || !b->isEnabled() || b->focusPolicy() == Qt::NoFocus)
                continue;
            // Only the press is looked at: what the button does is tested with its window.
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QSignalSpy pressed(b, &QAbstractButton::clicked);
            if (!b->isVisible()) // on a page not shown
                continue;
            b->setFocus();
            pressKey(Qt::Key_Return);
            EXPECT_EQ(pressed.count(), 1) << b->objectName().toStdString() << " " << b->text().toStdString();
        }
    }
}

// A text that is no date, typed into a window's date box or bound date box
// and not yet taken, keeps every command of the window from doing anything:
// pressed by the mouse or by its Alt key, the command is not pressed, the
// refusal is said once and the box keeps the text and the focus.
TEST(EveryWindow, ARefusedDateKeepsEveryCommandFromActing) {
    const struct {
        const char* window;
        const char* box;
        const char* switchOn; // the check box that enables the box, if any
    } cases[] = {
        {"TrkglFrm", "dtpRkrq", ""},
        {"TckFrm", "dtpCkrq", ""},
        {"TmcFrm", "edtShrq", ""},
        {"TmccxFrm", "edtGjrq", ""},
        {"TquerymcFrm", "dtpGstart", "cbxGJ"},
        {"TqueryFrm", "dtpRend", "cbxRk"},
        {"TckmxFrm", "edtRkrq", ""},
        {"TkchzFrm", "dtpEnd", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const auto made = std::find_if(windows().begin(), windows().end(), [&](const Window& w) {
            return QLatin1String(w.name) == QLatin1String(c.window);
        });
        ASSERT_NE(made, windows().end());
        Desk d;
        const std::unique_ptr<QWidget> w = made->make(d);
        activate(w.get());
        if (*c.switchOn)
            in<QAbstractButton>(*w, c.switchOn)->click();
        QWidget* box = in<QWidget>(*w, c.box);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        box->setFocus(Qt::MouseFocusReason);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        for (const char key : QByteArray("2026/2/30"))
            QTest::keyClick(keyboard(), key);
        const QString shown = qobject_cast<QLineEdit*>(box) ? qobject_cast<QLineEdit*>(box)->text()
                                                            : box->findChild<QLineEdit*>()->text();
        EXPECT_EQ(shown, "2026/2/30");
        const QString refusal = box->accessibleName() + ": '2026/2/30' 不是有效的日期";
        int pressed = 0;
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (!b->isVisible() || !b->isEnabled() || b->objectName().startsWith("btnClose"))
                continue;
            const int amp = b->text().indexOf('&');
            for (const bool byKey : {false, true}) {
                if (byKey && amp < 0)
                    continue;
                SCOPED_TRACE(b->text().toStdString() + (byKey ? " by its Alt key" : " by the mouse"));
                QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
                QSignalSpy clicked(b, &QAbstractButton::clicked);
                d.prompts.clear();
                if (byKey) {
                    const QChar letter = b->text().at(amp + 1).toUpper();
                    pressKey(Qt::Key(letter.unicode()), Qt::AltModifier);
                    QTest::qWait(150); // an accelerator clicks after its press animation
                } else {
                    QTest::mouseClick(b, Qt::LeftButton);
                    QApplication::processEvents();
                }
                EXPECT_EQ(clicked.count(), 0);
                EXPECT_EQ(d.prompts.texts(), QStringList{refusal});
                EXPECT_TRUE(hasFocusIn(w.get(), box));
                ++pressed;
            }
        }
        EXPECT_GE(pressed, 1);
        // The menu commands beside the buttons (删除, 保存, 取消出库, ...) alike.
        for (QAction* a : w->findChildren<QAction*>()) {
            if (a->objectName().isEmpty() || a->text() == "退出")
                continue;
            SCOPED_TRACE("menu " + a->text().toStdString());
            d.prompts.clear();
            a->trigger();
            QApplication::processEvents();
            EXPECT_EQ(d.prompts.texts(), QStringList{refusal});
            EXPECT_TRUE(hasFocusIn(w.get(), box));
        }
        const QString kept = qobject_cast<QLineEdit*>(box) ? qobject_cast<QLineEdit*>(box)->text()
                                                           : box->findChild<QLineEdit*>()->text();
        EXPECT_EQ(kept, "2026/2/30");
    }
}

// At the size they open with on a desk of 1366x768, the store sales windows
// show every column of their sales list, a date with its time of day whole.
TEST(EveryWindow, TheStoreSalesListsShowAllTheirColumnsAtADesksSize) {
    for (const char* name : {"TmcFrm", "TmccxFrm"}) {
        SCOPED_TRACE(name);
        const auto made = std::find_if(windows().begin(), windows().end(),
                                       [&](const Window& w) { return QLatin1String(w.name) == QLatin1String(name); });
        Desk d;
        const std::unique_ptr<QWidget> w = made->make(d);
        w->resize(1340, 700); // what a 1366x768 screen leaves a window inside its frame
        w->show();
        QApplication::processEvents();
        auto* sales = w->findChild<ui::DataGrid*>("dbgMcxs");
        ASSERT_EQ(sales->model()->columnCount(), 12);
        EXPECT_LE(sales->horizontalHeader()->length(), sales->viewport()->width());
        const QString bought = sales->model()->index(0, 1).data().toString();
        EXPECT_TRUE(bought.contains(':')) << bought.toStdString(); // the data has a time of day
        EXPECT_GE(sales->columnWidth(1), sales->fontMetrics().horizontalAdvance(bought) + 8);
    }
}

// 库存汇总 and 货物履历 stay open while the clerk works on: they open below the
// main window's menu, within the screen, so that the next command is at hand;
// 货物履历's last column, 内容, ends at the list's right edge, a long one in
// "…" with its whole text as the tooltip.
TEST(EveryWindow, TheModelessReportsLeaveTheMainMenuInSight) {
    Desk d;
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("查询修改"))->addAction(QStringLiteral("货物履历"));
    const QRect free = main.screen()->availableGeometry();
    main.setGeometry(free.adjusted(free.width() / 8, free.height() / 8, -free.width() / 8, -free.height() / 8));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QRect menu(main.menuBar()->mapToGlobal(QPoint(0, 0)), main.menuBar()->size());

    ThwllFrm history(d.db.conn(), &main);
    history.showUnit(1);
    TkchzFrm summary(d.db.conn(), &main);
    for (QWidget* w : {static_cast<QWidget*>(&history), static_cast<QWidget*>(&summary)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        QApplication::processEvents();
        EXPECT_FALSE(w->frameGeometry().intersects(menu));
        // Within the screen, unless the screen (800x800 here) is smaller than the window can be.
        const QRect outer = w->frameGeometry();
        EXPECT_GE(outer.left(), free.left());
        EXPECT_TRUE(outer.right() <= free.right() || w->width() == w->minimumWidth()) << outer.right();
        EXPECT_TRUE(outer.bottom() <= free.bottom() || w->height() == w->minimumHeight()) << outer.bottom();
    }

    // For looking at: the desk with each window over the main window.
    if (const QString dir = qEnvironmentVariable("VELMORA_SHOTS"); !dir.isEmpty()) {
        for (QWidget* w : {static_cast<QWidget*>(&history), static_cast<QWidget*>(&summary)}) {
            QImage desk(free.size(), QImage::Format_RGB32);
            desk.fill(QColor(60, 60, 60));
            QPainter p(&desk);
            p.drawPixmap(main.geometry().topLeft() - free.topLeft(), main.grab());
            p.drawPixmap(w->geometry().topLeft() - free.topLeft(), w->grab());
            p.end();
            EXPECT_TRUE(desk.save(dir + "/desk-" + w->objectName() + ".png"));
        }
    }

    // 内容 at the size the window opens with on a desk of 1366x768 (it asks for
    // 1260x520; its main window of 900x600 in the middle).
    history.setGeometry(
        ui::placeBelowMenu(QSize(1260, 520), {}, QRect(233, 84, 900, 600), 110, QRect(0, 0, 1366, 768)));
    QApplication::processEvents();

    auto* list = history.findChild<ui::DataGrid*>("DBGrid1");
    const int content = list->model()->columnCount() - 1;
    ASSERT_EQ(list->model()->headerData(content, Qt::Horizontal).toString(), "内容");
    EXPECT_LE(list->horizontalHeader()->sectionViewportPosition(content) + list->columnWidth(content),
              list->viewport()->width());
    EXPECT_GT(list->columnWidth(content), 200);
    const QModelIndex longest = list->model()->index(2, content); // 取消出库, with every value it emptied
    const QString text = longest.data().toString();
    EXPECT_GT(list->fontMetrics().horizontalAdvance(text), list->columnWidth(content)); // so it is elided
    EXPECT_EQ(longest.data(Qt::ToolTipRole).toString(), text);
}
