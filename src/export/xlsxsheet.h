#pragma once

#include "export/desktop.h"
#include "export/exporter.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace exporting {

// The Excel number format for the short date format, with or without the time of day.
QString excelDateFormat(const QString& qtDateFormat, bool withTime);
// A name that does not exist yet in folder: "Velmora软件" + title + date and time.
QString uniqueFileName(const QString& folder, const QString& title);

// Writes a new .xlsx row by row (libxlsxwriter's constant-memory mode) and
// hands it to the desktop on release(); where nothing can show it, the file
// stays and release() throws NotShown. Numbers become number cells, dates
// date cells in the short date format, everything else text; a text too wide
// for the widest column wraps within its cell. The sheet is made for use and
// print: the rows down to the header stay in view and the header carries a
// filter; each printed page repeats the header, names the title above and
// "第 N 页，共 M 页" below; the columns are on A4, turned to landscape when
// they are wider than a portrait page, shrunk to the page's width only as far
// as the characters stay 8 points high (the columns beyond go on further
// pages). Every cell is aligned to the top of its row. Each column is
// as wide as its header and its widest value (from row 3 on; the title in row
// 1 does not count), within 8 to 40 characters; a character of the wide East
// Asian scripts counts as two. A workbook not released (a cancel or a failed
// call) is removed with its file.
class XlsxSpreadsheet : public Spreadsheet {
public:
    XlsxSpreadsheet(const QString& title, Desktop& desktop);
    ~XlsxSpreadsheet() override;
    XlsxSpreadsheet(const XlsxSpreadsheet&) = delete;
    XlsxSpreadsheet& operator=(const XlsxSpreadsheet&) = delete;

    void connect() override;
    void setVisible(bool) override {}
    void setCaption(const QString& caption) override;
    void newWorkbook() override;
    void firstSheet() override;
    void putCell(int row, int col, const db::Value& value) override;
    void putStored(int row, int col, const data::StoredCell& cell, bool date) override;
    void release() override;
    void discard() override;

    // The file being written (empty before newWorkbook).
    QString fileName() const { return file_; }

private:
    void check(int err, const QString& what) const;
    void drop();
    void writeNumber(int row, int col, double v, lxw_format* format, int width);
    void writeText(int row, int col, std::string_view utf8);
    void widen(int row, int col, int width);
    // Makes the row tall enough for a wrapped text of that width.
    void heighten(int row, int width);
    void setUpPages();

    QString title_;
    Desktop& desktop_;
    QString caption_;
    QString file_;
    lxw_workbook* wb_ = nullptr;
    lxw_worksheet* ws_ = nullptr;
    lxw_format* dateFormat_ = nullptr;
    lxw_format* dateTimeFormat_ = nullptr;
    lxw_format* wrapFormat_ = nullptr;      // a text wider than the widest column
    lxw_format* cellFormat_ = nullptr;      // any other cell
    int dateWidth_ = 0, dateTimeWidth_ = 0; // of a date shown in those formats
    std::vector<int> widths_;               // widest cell by column (0-based)
    int lastRow_ = 0;                       // the last row written (from the header on)
    int tallRow_ = 0;                       // the last row made taller, and its height in points
    double tallHeight_ = 0;
    std::string text_;           // a text cell's bytes with their terminating NUL
    QByteArray header_, footer_; // the printed pages' (kept until the workbook is written)
};

// The width of a text in characters, a wide East Asian character counting two.
int displayWidth(std::string_view utf8);

} // namespace exporting
