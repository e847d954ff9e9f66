#pragma once

#include "print/job.h"

#include <QPrintPreviewDialog>

class QComboBox;
class QPrinter;

namespace print {

// The preview every print opens ("打印预览"): the pages as they will come out,
// Qt's page setup and print dialog (the desk's printers, through CUPS), a
// choice of paper kept for the next print of the same kind, and "保存为 PDF".
class PreviewDialog : public QPrintPreviewDialog {
    Q_OBJECT
public:
    PreviewDialog(const Job& job, QPrinter* printer, QWidget* parent = nullptr);

public slots:
    // Asks for a file in the documents folder, named after the print and
    // today's date, writes the PDF there and says where it is.
    void savePdf();
    void paperChosen(int index);

protected:
    void done(int result) override;

private:
    void paint(QPrinter* printer);

    const Job& job_;
    QPrinter* printer_;
    QComboBox* cmbPaper = nullptr;
};

// Shows each print in the preview.
class PreviewPrinting : public Printing {
public:
    void run(const Job& job, QWidget* parent) override;
};

// The progress of a long print, with 取消; shown only when it takes a while.
Progress progressWindow(QWidget* parent, std::unique_ptr<QObject>& keeper);

} // namespace print
