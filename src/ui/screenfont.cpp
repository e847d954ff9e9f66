/*
 * Switches the application font, and fonts built from others, to the configured screen family, but
 * only where that family is installed.
 */
#include "ui/screenfont.h"

#include <QApplication>
#include <QFontDatabase>

namespace ui {

const char* const kScreenFamily = "Noto Sans CJK SC";

namespace {
bool installed() {
    // Checked once on first call; a font installed later is never seen.
    static const bool there = QFontDatabase::families().contains(QString::fromLatin1(kScreenFamily));
    return there;
}
} // namespace

void useScreenFont() {
    if (!installed())
        return;
    QApplication::setFont(screenFont(QApplication::font()));
}

QFont screenFont(const QFont& like) {
    QFont f(like);
    if (installed())
        f.setFamilies({QString::fromLatin1(kScreenFamily)});
    return f;
}

} // namespace ui
