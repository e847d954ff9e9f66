/*
 * Sets a printer up for a Job, writes a job to a PDF, and holds the one Printing that every print
 * goes through. That is the installed one when set, otherwise a preview. writePdf prints at 600
 * dpi on the paper kept for the job's kind.
 */
#include "print/job.h"

#include "print/preview.h"

#include <QFile>
#include <QPrinter>

namespace print {

void setUp(QPrinter& printer, const Job& job, Paper paper) {
    printer.setPageLayout(pageLayout(paper, job.wide));
    printer.setDocName(job.title);
    printer.setCreator(QStringLiteral("Velmora"));
}

bool writePdf(const Job& job, const QString& path, const Progress& progress) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setOutputFileName(path);
    setUp(printer, job, keptPaper(job.kind));
    const bool done = job.render(printer, progress);
    // A render stopped by progress would leave a half-written file, so it is deleted.
    if (!done)
        QFile::remove(path);
    return done;
}

namespace {

// The pointer is not owned. An installed Printing must stay alive until setPrinting(nullptr) is
// called.
Printing*& installed() {
    static Printing* p = nullptr;
    return p;
}

} // namespace

Printing& printing() {
    static PreviewPrinting preview;
    return installed() ? *installed() : preview;
}

void setPrinting(Printing* p) { installed() = p; }

QString fileNamePart(const QString& text) {
    QString s = text;
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    // For example, "a/b:c " becomes "a_b_c", and trimming then drops the outer spaces.
    for (QChar& c : s)
        if (bad.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return s.trimmed();
}

} // namespace print
