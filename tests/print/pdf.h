#pragma once

// Prints read back: every print goes straight to a PDF file (no preview waits
// for a user), and poppler's and zbar's command-line tools read the file.
#include "print/job.h"
#include "print/sheet.h"

#include <QDir>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testing_support {

class PdfPrinting : public print::Printing {
public:
    PdfPrinting() {
        print::setPrinting(this);
        print::setSettingsFile(dir.filePath("velmora.conf"));
    }
    ~PdfPrinting() override {
        print::setPrinting(nullptr);
        print::setSettingsFile({});
    }
    void run(const print::Job& job, QWidget*) override {
        const QString file = dir.filePath(QString("%1-%2.pdf").arg(files.size()).arg(job.kind));
        EXPECT_TRUE(print::writePdf(job, file));
        files << file;
        names << job.name;
    }
    QString last() const { return files.isEmpty() ? QString() : files.back(); }

    QTemporaryDir dir;
    QStringList files;
    QStringList names;
};

inline bool haveTools(const QStringList& tools) {
    for (const QString& t : tools)
        if (QStandardPaths::findExecutable(t).isEmpty())
            return false;
    return true;
}

#define NEED_TOOLS(...)                                                                                                \
    if (!testing_support::haveTools({__VA_ARGS__}))                                                                    \
    GTEST_SKIP() << "needs " << QStringList{__VA_ARGS__}.join(", ").toStdString()

inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A text as a PDF reader gets it back from the printed face: without spaces
// (pdftotext drops narrow ones), and each character as the lowest code point
// the face draws with the same glyph (the PDF's character map says 子 is ⼦,
// the Kangxi radical, which the face draws alike).
inline QString asRead(const QString& text) {
    static const std::vector<char16_t> lowest = [] {
        const QRawFont raw = QRawFont::fromFont(print::printFont(10));
        std::vector<char16_t> byGlyph(0x10000, 0), map(0x10000, 0);
        for (char32_t uc = 0x20; uc < 0x10000; ++uc) {
            if (uc >= 0xd800 && uc < 0xe000)
                continue;
            const auto g = raw.glyphIndexesForString(QString(QChar(char16_t(uc))));
            const quint32 glyph = g.isEmpty() ? 0 : g[0];
            if (glyph && glyph < 0x10000 && !byGlyph[glyph])
                byGlyph[glyph] = char16_t(uc);
            map[uc] = glyph && glyph < 0x10000 ? byGlyph[glyph] : char16_t(uc);
        }
        return map;
    }();
    QString out;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        out += QChar(lowest[c.unicode()] ? lowest[c.unicode()] : c.unicode());
    }
    return out;
}

// Whether the printed text holds `expected`, as asRead compares them.
inline bool holds(const QString& printed, const QString& expected) {
    return asRead(printed).contains(asRead(expected));
}

// The text of a page (0 for every page), as pdftotext lays it out.
inline QString pdfText(const QString& file, int page = 0) {
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return run("pdftotext", args << file << "-");
}

inline int pdfPages(const QString& file) {
    for (const QString& line : run("pdfinfo", {file}).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// "595.276 x 841.89": a page's size in points.
inline QString pdfPageSize(const QString& file) {
    for (const QString& line : run("pdfinfo", {file}).split('\n'))
        if (line.startsWith("Page size:"))
            return line.mid(10).trimmed().section(" pts", 0, 0);
    return {};
}

// What zbarimg reads from the first page printed at 300 dpi.
inline QString scanned(const QString& file) {
    QTemporaryDir dir;
    run("pdftoppm", {"-r", "300", "-gray", "-f", "1", "-l", "1", "-png", file, dir.filePath("page")});
    const QStringList pngs = QDir(dir.path()).entryList({"*.png"});
    if (pngs.isEmpty())
        return {};
    return run("zbarimg", {"-q", dir.filePath(pngs[0])}).trimmed();
}

} // namespace testing_support
