#pragma once

#include <QPageLayout>
#include <QString>

// The papers a desk prints on, and which one each kind of print used last.
namespace print {

enum class Paper {
    A4,         // A4 sheets, portrait unless a list is too wide
    Continuous, // the 241 × 140 mm continuous form of dot-matrix printers, always across
};

// The page layout of a paper: its size, its margins, and landscape for the
// continuous form or when `wide` asks for it on A4.
QPageLayout pageLayout(Paper paper, bool wide = false);
// "A4" or "241×140 mm 连续纸", as the preview's choice of paper shows them.
QString paperName(Paper paper);
// The paper a page size is, when it is one of them.
bool paperOf(const QPageSize& size, Paper& paper);

// The paper last chosen for a kind of print ("bill", "sale", "list") on
// this desk; A4 until one was chosen.
Paper keptPaper(const QString& kind);
void keepPaper(const QString& kind, Paper paper);
// The file those choices are kept in (tests give their own); empty for the
// desk's settings file in the user's configuration folder.
void setSettingsFile(const QString& path);

} // namespace print
