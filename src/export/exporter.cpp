#include "export/exporter.h"

#include "data/dataset.h"
#include "db/dates.h"
#include "export/xlsxsheet.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

#include <memory>

namespace exporting {

const char* const kCannotStartText = "Excel 不能运行，请检查！";
const char* const kCaption = "Velmora软件";

namespace {
constexpr int kProgressStep = 500;
}

NotShown::NotShown(const QString& file) : Error(notShownText(file)), file_(file) {}

QString notShownText(const QString& file) {
    return QString::fromUtf8(kCannotStartText) + QStringLiteral("\n工作簿已保存在：") + QDir::toNativeSeparators(file);
}

void Spreadsheet::putStored(int row, int col, const data::StoredCell& cell, bool date) {
    switch (cell.kind) {
    case data::StoredCell::Null: putCell(row, col, db::Value()); break;
    case data::StoredCell::Int: putCell(row, col, cell.integer); break;
    case data::StoredCell::Real: putCell(row, col, cell.real); break;
    case data::StoredCell::Text: {
        const QString text = QString::fromUtf8(cell.text.data(), static_cast<qsizetype>(cell.text.size()));
        if (date) {
            if (auto d = db::dates::fromStorage(text)) {
                putCell(row, col, *d);
                break;
            }
        }
        putCell(row, col, text);
        break;
    }
    }
}

namespace {

// Connects, opens the workbook and writes the title, the note under it and the headers; false
// when the spreadsheet cannot start (the error box has been shown).
bool startSheet(Spreadsheet& sheet, const Layout& layout, const QString& note = {}) {
    try {
        sheet.connect();
    } catch (const CannotStart&) {
        ui::prompter().error(QString::fromUtf8(kCannotStartText));
        return false;
    }
    sheet.setVisible(true);
    sheet.setCaption(QString::fromUtf8(kCaption));
    sheet.newWorkbook();
    sheet.firstSheet();

    sheet.putCell(1, 4, layout.title);
    if (!note.isEmpty())
        sheet.putCell(2, 4, note);
    for (int c = 0; c < static_cast<int>(layout.columns.size()); ++c)
        sheet.putCell(3, c + 1, layout.columns[c].header);
    return true;
}

} // namespace

bool exportList(data::DataSet& list, const Layout& layout, Spreadsheet& sheet, const Progress& progress) {
    if (!startSheet(sheet, layout))
        return true;
    const int n = static_cast<int>(layout.columns.size());

    // What each column reads, found once and not per cell: a field the list
    // lacks gives empty cells; the list's own columns go to the sheet as
    // stored, without making a value of each cell on the way.
    struct Source {
        int field = -1;
        bool stored = false;
        bool date = false;
    };
    std::vector<Source> sources(n);
    // A pending change is stored (an untouched new row dropped) first, as
    // leaving the row would: every row goes to the sheet as stored.
    list.requireOpen();
    list.checkBrowseMode();
    list.waitForKeys(); // a paged list: every row, read page by page below
    for (int c = 0; c < n; ++c) {
        Source& s = sources[c];
        s.field = list.fieldIndex(layout.columns[c].field);
        if (s.field >= 0) {
            s.stored = !list.field(s.field).lookup;
            s.date = list.field(s.field).type == db::FieldType::DateTime;
        }
    }

    // Rows are read by their index: the current row stays where the user
    // left it, and nothing that follows it (a grid, the inputs) hears of the walk.
    const int total = list.count();
    for (int at = 0; at < total; ++at) {
        const int row = at + 4;
        for (int c = 0; c < n; ++c) {
            const Source& s = sources[c];
            if (s.field < 0)
                continue;
            if (s.stored)
                sheet.putStored(row, c + 1, list.storedCell(at, s.field), s.date);
            else
                sheet.putCell(row, c + 1, list.value(at, s.field));
        }
        if (progress && (at + 1) % kProgressStep == 0 && !progress(at + 1, total)) {
            sheet.discard();
            return false;
        }
    }
    try {
        sheet.release();
    } catch (const NotShown& kept) {
        // The work is not lost: the user opens the file later or elsewhere.
        ui::prompter().error(kept.text());
    }
    return true;
}

void exportRows(const Rows& rows, const Layout& layout, Spreadsheet& sheet, const QString& note) {
    if (!startSheet(sheet, layout, note))
        return;
    for (int r = 0; r < rows.count; ++r) {
        for (int c = 0; c < static_cast<int>(layout.columns.size()); ++c)
            sheet.putCell(r + 4, c + 1, rows.value(r, layout.columns[c].field));
    }
    sheet.release();
}

void exportRowsToSpreadsheet(const Rows& rows, const Layout& layout, const QString& note) {
    XlsxSpreadsheet sheet(layout.title, desktop());
    exportRows(rows, layout, sheet, note);
}

void exportToSpreadsheet(QWidget* parent, data::DataSet& list, const Layout& layout) {
    XlsxSpreadsheet sheet(layout.title, desktop());
    list.waitForKeys();
    const int total = list.count();
    if (total <= kProgressThreshold) {
        exportList(list, layout, sheet);
        return;
    }
    // Shown from the first step on (no minimum duration) and modal, so no
    // window can be used while the list is walked.
    std::unique_ptr<QProgressDialog> dialog;
    const Progress progress = [&](int done, int all) {
        if (!dialog) {
            dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在导出“%1”……").arg(layout.title),
                                                       QStringLiteral("取消"), 0, all, parent);
            dialog->setObjectName(QStringLiteral("dlgExportProgress"));
            dialog->setWindowTitle(ui::appTitle());
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
        }
        dialog->setValue(done);
        QApplication::processEvents();
        return !dialog->wasCanceled();
    };
    exportList(list, layout, sheet, progress);
}

} // namespace exporting
