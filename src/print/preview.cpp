/*
 * Extends Qt's print preview with a paper choice and a "保存为 PDF" action added to its toolbar. Each
 * repaint of the preview renders the job again under a fresh progress window. A paper chosen in
 * the box is kept for the kind, sets the printer up again and refreshes the pages. On closing, a
 * paper picked in Qt's page setup is kept too. PreviewPrinting::run makes the printer on the kept
 * paper and runs the dialog modally within its own scope, so the Job it references outlives the
 * dialog.
 */
#include "print/preview.h"

#include "export/xlsxsheet.h"
#include "ui/guard.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QToolBar>

namespace print {

// The range 0..0 shows a busy bar until the first call sets the maximum. The 800 ms minimum means
// the window only appears for a slow render. With auto close and reset off, reaching the maximum
// neither hides the window nor clears wasCanceled. The keeper owns the dialog, so the returned
// function must not be called after the keeper is reset or destroyed.
Progress progressWindow(QWidget* parent, std::unique_ptr<QObject>& keeper) {
    auto* d = new QProgressDialog(QStringLiteral("正在生成打印页面，请稍候……"), QStringLiteral("取消"), 0, 0, parent);
    d->setObjectName(QStringLiteral("dlgPrintProgress"));
    d->setWindowTitle(ui::appTitle());
    d->setWindowModality(Qt::WindowModal);
    d->setMinimumDuration(800);
    d->setAutoClose(false);
    d->setAutoReset(false);
    keeper.reset(d);
    return [d](int done, int total) {
        d->setMaximum(total);
        d->setValue(done);
        // Rendering runs on the GUI thread, so events are processed here for the window to paint
        // and for a click on 取消 to arrive. Returning false then stops the render.
        QApplication::processEvents();
        return !d->wasCanceled();
    };
}

PreviewDialog::PreviewDialog(const Job& job, QPrinter* printer, QWidget* parent)
    : QPrintPreviewDialog(printer, parent), job_(job), printer_(printer) {
    setObjectName(QStringLiteral("dlgPrintPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    connect(this, &QPrintPreviewDialog::paintRequested, this, &PreviewDialog::paint);

    // Without a toolbar of this type, the dialog has no paper box and no PDF action.
    if (auto* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        auto* label = new QLabel(QStringLiteral("纸张"), bar);
        cmbPaper = new QComboBox(bar);
        cmbPaper->setObjectName(QStringLiteral("cmbPaper"));
        cmbPaper->addItem(paperName(Paper::A4), static_cast<int>(Paper::A4));
        cmbPaper->addItem(paperName(Paper::Continuous), static_cast<int>(Paper::Continuous));
        // Index 1 is the continuous form, as added above.
        cmbPaper->setCurrentIndex(keptPaper(job.kind) == Paper::Continuous ? 1 : 0);
        label->setBuddy(cmbPaper);
        bar->addWidget(label);
        bar->addWidget(cmbPaper);
        // activated fires only on a user's choice, so the initial setCurrentIndex does not store
        // the paper again.
        connect(cmbPaper, &QComboBox::activated, this, &PreviewDialog::paperChosen);
        QAction* pdf = bar->addAction(QStringLiteral("保存为 PDF"));
        pdf->setObjectName(QStringLiteral("actSavePdf"));
        connect(pdf, &QAction::triggered, this, &PreviewDialog::savePdf);
    }
    resize(1000, 720);
}

void PreviewDialog::paint(QPrinter* printer) {
    std::unique_ptr<QObject> keeper;
    // The keeper outlives the render, so the progress window is deleted only when paint returns.
    ui::guard([&] { job_.render(*printer, progressWindow(this, keeper)); });
}

void PreviewDialog::paperChosen(int index) {
    const Paper paper = static_cast<Paper>(cmbPaper->itemData(index).toInt());
    keepPaper(job_.kind, paper);
    setUp(*printer_, job_, paper);
    if (auto* w = findChild<QPrintPreviewWidget*>())
        w->updatePreview();
}

void PreviewDialog::done(int result) {
    // A paper chosen in the page setup is kept as well, when it is one of ours.
    Paper paper;
    // A page size that is neither A4 nor the continuous form leaves the kept paper as it was.
    if (paperOf(printer_->pageLayout().pageSize(), paper))
        keepPaper(job_.kind, paper);
    QPrintPreviewDialog::done(result);
}

void PreviewDialog::savePdf() {
    QFileDialog dialog(this, QStringLiteral("保存为 PDF"));
    dialog.setObjectName(QStringLiteral("dlgSavePdf"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("PDF 文件 (*.pdf)")});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    const exporting::Desktop& desk = exporting::desktop();
    // When the desktop gives no folder, the home folder is used.
    const QString folder = desk.folder ? desk.folder() : QDir::homePath();
    dialog.setDirectory(folder);
    dialog.selectFile(QDir(folder).filePath(job_.name + QStringLiteral(".pdf")));
    // If the user cancels or picks no file, nothing is written.
    if (ui::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().constFirst();
    ui::guard([&] {
        std::unique_ptr<QObject> keeper;
        // No message is shown when the user cancels; writePdf has already removed the file.
        if (writePdf(job_, file, progressWindow(this, keeper)))
            ui::prompter().message(QStringLiteral("已保存为 PDF 文件：%1").arg(QDir::toNativeSeparators(file)));
    });
}

void PreviewPrinting::run(const Job& job, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, job, keptPaper(job.kind));
    PreviewDialog d(job, &printer, parent);
    ui::runModal(d);
}

} // namespace print
