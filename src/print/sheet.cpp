/*
 * Lays a table out over printer pages and draws it. layOut gives the column widths in proportion
 * to their weights and the row heights from wrapped cell text, then splits the rows into pages.
 * pageCount and render both measure through a Canvas without a painter, so counting and drawing
 * agree. Each page then gets the head (first page) or the running head, the bold column header,
 * the rows with grid lines, the tail after the last row, and "第 x 页，共 n 页" at the foot. Progress
 * is called once per page.
 */
#include "print/sheet.h"

#include "db/errors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <numeric>

namespace print {

QFont printFont(double points, bool bold) {
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(points);
    f.setBold(bold);
    // Outlines, as the printer and the PDF have them, not hinted for a screen.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without shaping, every glyph is the one the font maps its character to,
    // so that a PDF reader gets the text back (digits after letters included).
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    return f;
}

Canvas::Canvas(QPaintDevice& device, QPainter* painter, double width, double height)
    : device_(device), painter_(painter), width_(width), height_(height), dotsPerMm_(device.logicalDpiX() / 25.4) {}

double Canvas::lineHeight(const QFont& font) const { return QFontMetricsF(font, &device_).lineSpacing(); }

namespace {

// Wrapping anywhere lets a long code without spaces break inside its cell instead of running over
// the next one.
constexpr int kWrap = Qt::TextWrapAnywhere;

// The height of a text wrapped within `width`; a text that fits on one line
// is measured without laying it out.
double wrappedHeight(const QFontMetricsF& m, const QString& text, double width) {
    // For example, "12345" without a newline that fits the width costs one line spacing, with no
    // layout. Anything else is laid out in a rectangle of unbounded height and is never counted
    // lower than one line.
    if (!text.contains(QLatin1Char('\n')) && m.horizontalAdvance(text) <= width)
        return m.lineSpacing();
    return std::max(m.lineSpacing(), m.boundingRect(QRectF(0, 0, width, 1e9), kWrap, text).height());
}

} // namespace

double Canvas::text(const QString& text, double left, double top, double width, const QFont& font, int align) {
    const QFontMetricsF m(font, &device_);
    const double h = wrappedHeight(m, text, width);
    // Without a painter, the text is only measured and its height returned.
    if (painter_) {
        painter_->setFont(font);
        painter_->drawText(QRectF(left, top, width, h), align | kWrap | Qt::AlignTop, text);
    }
    return h;
}

void Canvas::rule(double left, double y, double width, double pen) {
    if (!painter_)
        return;
    painter_->save();
    // A pen of zero or less draws the 0.2 mm hairline.
    painter_->setPen(QPen(Qt::black, pen > 0 ? pen : mm(0.2)));
    painter_->drawLine(QPointF(left, y), QPointF(left + width, y));
    painter_->restore();
}

struct Sheet::Layout {
    std::vector<double> widths; // of the columns
    std::vector<float> heights; // of the rows
    std::vector<int> firstRows; // of each page; a page past the rows holds only the tail
    double headerHeight = 0;
    double footHeight = 0;
    double pad = 0;
};

Sheet::Layout Sheet::layOut(QPrinter& printer, Canvas& c) const {
    Layout l;
    l.pad = c.mm(0.8);
    const double total = std::accumulate(columns.begin(), columns.end(), 0.0,
                                         [](double s, const SheetColumn& col) { return s + col.weight; });
    for (const SheetColumn& col : columns)
        l.widths.push_back(total > 0 ? c.width() * col.weight / total : 0);
    const QFont body = printFont(points), bold = printFont(points, true);
    const QFontMetricsF bm(body, &printer), hm(bold, &printer);
    for (size_t i = 0; i < columns.size(); ++i)
        l.headerHeight = std::max(l.headerHeight, wrappedHeight(hm, columns[i].header, l.widths[i] - 2 * l.pad));
    l.headerHeight += 2 * l.pad;
    // The foot keeps room for one 8-point page-number line plus 2 mm.
    l.footHeight = c.lineHeight(printFont(8)) + c.mm(2);

    const double bottom = c.height() - l.footHeight;
    // Heads are called at top 0 on the measuring canvas only for their heights. When drawn later
    // they must return the same heights, or the rows would overrun the page.
    const double first = head ? head(c, 0) : 0;
    const double later = runningHead ? runningHead(c, 0) : 0;
    double y = first + l.headerHeight;
    int onPage = 0;
    l.firstRows.push_back(0);
    l.heights.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        double h = bm.lineSpacing();
        for (size_t col = 0; col < columns.size(); ++col)
            h = std::max(h, wrappedHeight(bm, cell(r, static_cast<int>(col)), l.widths[col] - 2 * l.pad));
        h += 2 * l.pad;
        l.heights.push_back(static_cast<float>(h));
        // The onPage test puts at least one row on each page, even a row taller than the page, so
        // the loop always moves on.
        if (onPage > 0 && y + h > bottom) {
            l.firstRows.push_back(r);
            // A new page starts below the running head and the repeated column header.
            y = later + l.headerHeight;
            onPage = 0;
        }
        y += h;
        ++onPage;
    }
    const double tailHeight = tail ? tail(c, 0) : 0;
    // When the tail does not fit under the last row, an extra page holds only the tail. Since
    // firstRows starts with 0, there is always at least one page; with no rows and no head, the
    // tail stays on that page.
    if (y + tailHeight > bottom && (rows > 0 || first > 0))
        l.firstRows.push_back(rows); // the tail goes over
    return l;
}

int Sheet::pageCount(QPrinter& printer) const {
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    Canvas measure(printer, nullptr, area.width(), area.height());
    return static_cast<int>(layOut(printer, measure).firstRows.size());
}

bool Sheet::render(QPrinter& printer, const Progress& progress) const {
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    Canvas measure(printer, nullptr, area.width(), area.height());
    const Layout l = layOut(printer, measure);
    const int pages = static_cast<int>(l.firstRows.size());

    QPainter p;
    // If the printer or file cannot be opened, this throws a db::Error naming the printer, or the
    // file when printing to one.
    if (!p.begin(&printer))
        throw db::Error(printer.outputFileName().isEmpty()
                            ? QStringLiteral("打印机 %1 不能打印").arg(printer.printerName())
                            : QStringLiteral("不能写入文件 %1").arg(printer.outputFileName()));
    Canvas c(printer, &p, area.width(), area.height());
    const QFont body = printFont(points), bold = printFont(points, true), foot = printFont(8);
    const double line = c.mm(0.2);
    p.setPen(QPen(Qt::black, line));

    // Each cell's text is inset by the padding, and empty texts are not drawn.
    const auto drawRow = [&](double top, double height, const QFont& font, const std::function<QString(int)>& text) {
        p.setFont(font);
        double x = 0;
        for (size_t col = 0; col < columns.size(); ++col) {
            const double w = l.widths[col];
            const QString t = text(static_cast<int>(col));
            if (!t.isEmpty())
                p.drawText(QRectF(x + l.pad, top + l.pad, w - 2 * l.pad, height - 2 * l.pad),
                           columns[col].align | kWrap | Qt::AlignTop, t);
            x += w;
        }
    };
    // Draws the table's top and bottom lines, a vertical line at each column's left edge, and one
    // at the right edge.
    const auto drawGrid = [&](double top, double bottom) {
        double x = 0;
        p.drawLine(QPointF(0, top), QPointF(c.width(), top));
        p.drawLine(QPointF(0, bottom), QPointF(c.width(), bottom));
        for (double w : l.widths) {
            p.drawLine(QPointF(x, top), QPointF(x, bottom));
            x += w;
        }
        p.drawLine(QPointF(c.width(), top), QPointF(c.width(), bottom));
    };

    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        // Here the head or running head draws itself, and its returned height places the table
        // under it.
        double y = page == 0 ? (head ? head(c, 0) : 0) : (runningHead ? runningHead(c, 0) : 0);
        const int from = l.firstRows[page];
        const int to = page + 1 < pages ? l.firstRows[page + 1] : rows;
        // A page past the rows holds only the tail and skips the table. Page 0 always draws the
        // header, even with no rows.
        if (from < rows || page == 0) {
            const double top = y;
            drawRow(y, l.headerHeight, bold, [&](int col) { return columns[col].header; });
            y += l.headerHeight;
            for (int r = from; r < to; ++r) {
                // A line above each row separates it from the one before.
                p.drawLine(QPointF(0, y), QPointF(c.width(), y));
                drawRow(y, l.heights[r], body, [&](int col) { return cell(r, col); });
                y += l.heights[r];
            }
            drawGrid(top, y);
        }
        // On a tail-only page, y is just below the running head.
        if (page == pages - 1 && tail)
            tail(c, y);
        p.setFont(foot);
        p.drawText(QRectF(0, c.height() - c.lineHeight(foot), c.width(), c.lineHeight(foot)), Qt::AlignHCenter,
                   QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(pages));
        // When progress returns false, the pages drawn so far are ended and render returns false.
        if (progress && !progress(page + 1, pages)) {
            p.end();
            return false;
        }
    }
    p.end();
    return true;
}

} // namespace print
