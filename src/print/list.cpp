#include "print/list.h"

#include <QDate>
#include <QHeaderView>
#include <QPrinter>
#include <QTableView>

namespace print {

namespace {

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// A column narrower on screen is printed as wide as this (in screen pixels), so
// that a six-digit number or a short code keeps to one line.
constexpr int kNarrowest = 64;

} // namespace

Job listJob(const QTableView& grid, const QString& title) {
    Job job;
    job.kind = QStringLiteral("list");
    job.title = title;
    job.name = fileNamePart(QStringLiteral("%1-%2").arg(title, today()));
    const QHeaderView* header = grid.horizontalHeader();
    std::vector<int> logical;
    double shownWidth = 0;
    for (int v = 0; v < header->count(); ++v) {
        const int l = header->logicalIndex(v);
        if (header->isSectionHidden(l))
            continue;
        logical.push_back(l);
        shownWidth += std::max(grid.columnWidth(l), kNarrowest);
    }
    // What a portrait A4 page holds of a screen's columns, at the size printed.
    job.wide = shownWidth > 720;
    const QAbstractItemModel* model = grid.model();
    job.render = [model, logical, &grid, title](QPrinter& printer, const Progress& progress) {
        const int rows = model->rowCount();
        const QString printed = QStringLiteral("打印日期：%1    共 %2 条").arg(today()).arg(rows);
        Sheet s;
        s.points = 9;
        s.head = [&](Canvas& c, double top) {
            const double h = c.text(title, 0, top, c.width(), printFont(14, true), Qt::AlignHCenter);
            return h + c.text(printed, 0, top + h, c.width(), printFont(9), Qt::AlignRight) + c.mm(1);
        };
        s.runningHead = [&](Canvas& c, double top) {
            return c.text(title, 0, top, c.width(), printFont(9, true)) + c.mm(1);
        };
        for (int l : logical)
            s.columns.push_back({model->headerData(l, Qt::Horizontal).toString(),
                                 static_cast<double>(std::max(grid.columnWidth(l), kNarrowest))});
        s.rows = rows;
        s.cell = [&](int r, int c) { return model->data(model->index(r, logical[c])).toString(); };
        return s.render(printer, progress);
    };
    return job;
}

void printList(const QTableView& grid, const QString& title, QWidget* parent) {
    printing().run(listJob(grid, title), parent);
}

} // namespace print
