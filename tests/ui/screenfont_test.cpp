// The screens draw Chinese in its Simplified forms whatever the desktop's
// language (the tests run under C.UTF-8, where the font system's first
// choice for Chinese is the Japanese face of Noto Sans CJK).
#include "support/faces.h"
#include "ui/screenfont.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

using testing_support::hanFaces;

TEST(ScreenFont, ChineseIsDrawnInTheSimplifiedChineseFace) {
    if (!QFontDatabase::families().contains(ui::kScreenFamily))
        GTEST_SKIP() << "Noto Sans CJK SC is not installed (Debian fonts-noto-cjk)";
    ASSERT_NE(QLocale::system().language(), QLocale::Chinese) << "run under a desktop language other than Chinese";
    testing_support::ApplicationFontKept kept;
    const qreal size = QApplication::font().pointSizeF();
    ui::useScreenFont();

    const QStringList sc{QString::fromLatin1(ui::kScreenFamily)};
    EXPECT_EQ(hanFaces(QApplication::font()), sc);
    EXPECT_EQ(QApplication::font().pointSizeF(), size); // the desktop's size stays
    QLabel label(QStringLiteral("直令角骨"));
    QPushButton button(QStringLiteral("直令角骨"));
    for (QWidget* w : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&button)})
        EXPECT_EQ(hanFaces(w->font()), sc) << w->metaObject()->className();
    // A font of any other family, as a chart's theme makes, drawn in the same face.
    QFont themed(QStringLiteral("Arial"), 14, QFont::Bold);
    EXPECT_EQ(hanFaces(ui::screenFont(themed)), sc);
    EXPECT_EQ(ui::screenFont(themed).pointSize(), 14);
    EXPECT_EQ(ui::screenFont(themed).weight(), QFont::Bold);
}
