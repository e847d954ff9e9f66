#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <vector>

class QPainter;
class QPaintDevice;
class QPrinter;

namespace print {

// Called after each page with the pages done and the pages in all; returning
// false stops the print.
using Progress = std::function<bool(int done, int total)>;

// The face every printed page is set in: the Simplified Chinese forms, named,
// so that a PDF embeds this face and no other.
QFont printFont(double points, bool bold = false);

// A page being measured (no painter) or drawn, in device units from the top
// left corner of the printable area.
class Canvas {
public:
    Canvas(QPaintDevice& device, QPainter* painter, double width, double height);

    double mm(double v) const { return v * dotsPerMm_; }
    double width() const { return width_; }
    double height() const { return height_; }
    bool drawing() const { return painter_ != nullptr; }
    QPainter* painter() const { return painter_; }
    QPaintDevice& device() const { return device_; }

    // One line's height in a font.
    double lineHeight(const QFont& font) const;
    // Text wrapped (anywhere, so that a long code breaks too) within `width`
    // from (left, top); draws it when drawing; returns its height.
    double text(const QString& text, double left, double top, double width, const QFont& font,
                int align = Qt::AlignLeft);
    // A horizontal line at `y` from `left` over `width`.
    void rule(double left, double y, double width, double pen = 0);

private:
    QPaintDevice& device_;
    QPainter* painter_;
    double width_;
    double height_;
    double dotsPerMm_;
};

struct SheetColumn {
    QString header;
    double weight; // share of the table's width
    int align = Qt::AlignLeft;
};

// Pages of one print: a head on the first page, a table whose header row is
// repeated on every page, a tail after the last row, and "第 N 页，共 M 页" at
// the foot of every page. A row wraps its long texts and never splits across
// pages. The same drawing goes to the preview, a printer and a PDF.
class Sheet {
public:
    // Each draws from `top` (when the canvas draws) and returns its height.
    using Part = std::function<double(Canvas& c, double top)>;
    Part head;        // first page
    Part runningHead; // every later page
    Part tail;        // after the table; on a page of its own when it does not fit
    std::vector<SheetColumn> columns;
    int rows = 0;
    std::function<QString(int row, int column)> cell;
    double points = 9; // the table's text

    // Lays the pages out, then draws them onto the printer's pages. Returns
    // false when progress stopped it.
    bool render(QPrinter& printer, const Progress& progress = {}) const;
    // The number of pages it makes on this printer's paper.
    int pageCount(QPrinter& printer) const;

private:
    struct Layout;
    Layout layOut(QPrinter& printer, Canvas& c) const;
};

} // namespace print
