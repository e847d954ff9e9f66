/*
 * Builds two print jobs for a stock count: a count sheet laid out as a table through print::Sheet,
 * and pages of cut-out shelf labels drawn directly with QPainter. Each function fills a print::Job
 * with its kind, title and a file name stamped with today's date. It then stores a render lambda
 * that captures the count data by value, so the job can run after the caller's vectors are gone.
 * When run, the lambda gets the printer and a progress callback, and its boolean result says
 * whether the printing ran to the end.
 */
#include "stocktake/countsheet.h"

#include "db/dates.h"
#include "db/errors.h"
#include "print/barcode.h"
#include "print/sheet.h"

#include <QDate>
#include <QPainter>
#include <QPrinter>

namespace stocktake {

// The blind flag decides the columns. A blind sheet has three: model, name and an empty 实盘 column.
// A filled sheet has five: 账面 and 差异 are added around 实盘.
print::Job countSheetJob(const units::Count& count, const std::vector<units::CountLine>& lines, bool blind) {
    print::Job job;
    job.kind = QStringLiteral("list");
    job.title = QStringLiteral("盘点表");
    job.name = print::fileNamePart(
        QStringLiteral("盘点表-%1-%2").arg(count.id).arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    // The inner lambdas below capture by reference, which is sound because they refer to this
    // lambda's own copies and s.render runs before it returns.
    job.render = [count, lines, blind](QPrinter& printer, const print::Progress& progress) {
        print::Sheet s;
        s.points = 10;
        // Returns the height it used from top: the centred title, a 1.5 mm gap, the info line and
        // 2 mm of space below it.
        s.head = [&](print::Canvas& c, double top) {
            double y = top;
            y += c.text(QStringLiteral("盘点表"), 0, y, c.width(), print::printFont(18, true), Qt::AlignHCenter);
            y += c.mm(1.5);
            const QString what = QStringLiteral("盘点号：%1    类别：%2    开始：%3")
                                     .arg(count.id)
                                     .arg(count.category.isEmpty() ? QStringLiteral("全部") : count.category,
                                          count.started.isValid() ? db::dates::toDisplay(count.started) : QString());
            y += c.text(what, 0, y, c.width(), print::printFont(10));
            return y - top + c.mm(2);
        };
        // The signature line sits 4 mm below top, and those 4 mm are included in the height it
        // returns.
        s.tail = [](print::Canvas& c, double top) {
            const double h =
                c.text(QStringLiteral("盘点人：____________    复核人：____________    日期：____________"), 0,
                       top + c.mm(4), c.width(), print::printFont(10));
            return h + c.mm(4);
        };
        const int right = Qt::AlignRight;
        s.columns = {{QStringLiteral("型号"), 3}, {QStringLiteral("名称"), 4}};
        if (!blind)
            s.columns.push_back({QStringLiteral("账面"), 1.2, right});
        // In blind mode this column gets 2.0 instead of 1.2, taking the room left by the two
        // columns it drops.
        s.columns.push_back({QStringLiteral("实盘"), blind ? 2.0 : 1.2, right});
        if (!blind)
            s.columns.push_back({QStringLiteral("差异"), 1.2, right});
        s.rows = static_cast<int>(lines.size());
        // Column indices follow the five-column layout. On a blind sheet only columns 0–2 exist,
        // so column 2 is 实盘, and case 2 returns an empty string for it: that leaves the box blank
        // to write in.
        s.cell = [&](int row, int column) -> QString {
            const units::CountLine& l = lines[static_cast<size_t>(row)];
            switch (column) {
            case 0: return l.model;
            case 1: return l.name;
            case 2: return blind ? QString() : QString::number(l.inStock);
            case 3: return QString::number(l.counted);
            case 4: return QString::number(l.difference());
            }
            return {};
        };
        return s.render(printer, progress);
    };
    return job;
}

print::Job shelfLabelsJob(const std::vector<units::CountLine>& lines) {
    print::Job job;
    job.kind = QStringLiteral("list");
    job.title = QStringLiteral("货架标签");
    job.name = print::fileNamePart(
        QStringLiteral("货架标签-%1").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    job.render = [lines](QPrinter& printer, const print::Progress& progress) {
        // The printable area of the page in device pixels. The label grid is laid out inside it.
        const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
        QPainter p;
        if (!p.begin(&printer))
            throw db::Error(QStringLiteral("不能打印货架标签"));
        print::Canvas c(printer, &p, area.width(), area.height());
        const double w = c.mm(40), h = c.mm(30);
        // Both counts are at least 1, so a page smaller than a label still gets one label and
        // perPage never becomes zero. For example, 190 × 277 mm gives 4 across and 9 down, which
        // is 36 per page.
        const int across = std::max(1, static_cast<int>(c.width() / w));
        const int down = std::max(1, static_cast<int>(c.height() / h));
        const int perPage = across * down;
        const int count = static_cast<int>(lines.size());
        // Rounds up. For example, 37 lines at 36 per page give 2 pages. No lines still reports 1
        // page.
        const int pages = std::max(1, (count + perPage - 1) / perPage);
        p.setPen(QPen(Qt::lightGray, c.mm(0.1)));
        for (int i = 0; i < count; ++i) {
            // A new page starts at every multiple of perPage except the first. Progress is asked
            // first, with the pages done so far, and a false answer stops printing with false.
            if (i && i % perPage == 0) {
                if (progress && !progress(i / perPage, pages))
                    return false;
                printer.newPage();
            }
            const units::CountLine& l = lines[static_cast<size_t>(i)];
            // The index within the page gives the column (remainder by across) and the row
            // (quotient). For example, with 4 across, i = 6 lands in column 2, row 1.
            const double left = (i % perPage % across) * w, top = (i % perPage / across) * h;
            p.drawRect(QRectF(left, top, w, h)); // where to cut
            const print::Barcode code = print::Barcode::code128(l.model);
            double y = top + c.mm(2);
            // When the model yields no bar code, only the text is drawn, starting 2 mm from the
            // label's top.
            if (!code.isEmpty()) {
                const double module = c.mm(print::moduleWidthMm(code, 38));
                // Centres the bars horizontally within the 40 mm label.
                const double x = left + (w - code.modules() * module) / 2;
                code.draw(p, QPointF(x, y), module, c.mm(12));
                // The bars are 12 mm tall, so advancing 13 mm leaves a 1 mm gap above the text.
                y += c.mm(13);
            }
            y += c.text(l.model, left + c.mm(1), y, w - c.mm(2), print::printFont(9, true), Qt::AlignHCenter);
            c.text(l.name, left + c.mm(1), y, w - c.mm(2), print::printFont(7), Qt::AlignHCenter);
        }
        // Reports completion. Its answer is ignored because nothing is left to stop.
        if (progress)
            progress(pages, pages);
        return true;
    };
    return job;
}

} // namespace stocktake
