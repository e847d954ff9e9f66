#pragma once

#include "print/paper.h"
#include "print/sheet.h"

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace print {

// One print: what it is, the name its PDF is offered under, and the drawing
// of its pages onto a printer set up with the paper.
struct Job {
    QString kind;      // "bill", "sale", "list": each keeps its own paper on the desk
    QString title;     // the document's title, as a PDF names it
    QString name;      // the PDF's file name without ".pdf"
    bool wide = false; // columns that want an A4 page across
    std::function<bool(QPrinter&, const Progress&)> render;
};

// Sets the printer up for the job on a paper: size, margins, orientation.
void setUp(QPrinter& printer, const Job& job, Paper paper);

// Writes the job as a PDF file on the paper last kept for its kind. Returns
// false when progress stopped it; the file is then removed.
bool writePdf(const Job& job, const QString& path, const Progress& progress = {});

// Where every print goes: the preview on a desk, straight to a PDF in tests
// (no dialog may wait for a user there).
class Printing {
public:
    virtual ~Printing() = default;
    virtual void run(const Job& job, QWidget* parent) = 0;
};

Printing& printing();
// Installs another way to print (tests); nullptr restores the preview.
void setPrinting(Printing* p);

// A name for a file that a desk's file system takes: no slash and no
// characters that desktops refuse.
QString fileNamePart(const QString& text);

} // namespace print
