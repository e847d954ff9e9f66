#pragma once

#include <QApplication>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

namespace testing_support {

// The faces a font draws Chinese in, as the font system resolves it: 直, 令,
// 角 and 骨 differ in form between the faces of one CJK collection.
inline QStringList hanFaces(const QFont& font) {
    QTextLayout layout(QStringLiteral("直令角骨"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns())
        faces << run.rawFont().familyName();
    return faces;
}

// The application's font as it was before the test.
struct ApplicationFontKept {
    QFont kept = QApplication::font();
    ~ApplicationFontKept() { QApplication::setFont(kept); }
};

} // namespace testing_support
