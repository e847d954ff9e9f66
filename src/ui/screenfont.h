#pragma once

#include <QFont>

namespace ui {

// The face the screens are drawn in: the Simplified Chinese one of Noto Sans
// CJK. Left to the desktop, a language other than Chinese makes the font
// system take the collection's first face, the Japanese one, whose forms of
// many characters (直, 令, 角, 骨) are not those a Chinese reader writes.
extern const char* const kScreenFamily; // "Noto Sans CJK SC"

// Makes that face the application's font, at the desktop's size; every
// window made afterwards uses it. Nothing changes where it is not installed.
void useScreenFont();

// A font of that face at the given font's size and weight, for a font that
// names a family of its own.
QFont screenFont(const QFont& like);

} // namespace ui
