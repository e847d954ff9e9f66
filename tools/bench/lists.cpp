// Opening a large list: a bare engine loop against the same rows read as a DataSet.
#include "bench/bench.h"
#include "data/dataset.h"
#include "files/schema.h"
#include "ui/datagrid.h"

#include <QApplication>
#include <QPixmap>

#include <string>

BENCH_CASE("raw-step") {
    auto c = files::schema::openDatabase(ctx.goodsFile());
    timer.start();
    auto st = c->prepare(QStringLiteral("select * from hwgl order by hwid"));
    qint64 rows = 0, sum = 0;
    while (st->step()) {
        ++rows;
        for (int i = 0; i < st->columnCount(); ++i) {
            switch (st->kind(i)) {
            case db::CellKind::Integer: sum += st->int64(i); break;
            case db::CellKind::Real: sum += static_cast<qint64>(st->real(i)); break;
            case db::CellKind::Text: sum += static_cast<qint64>(st->utf8(i).size()); break;
            case db::CellKind::Null: break;
            }
        }
    }
    timer.stop();
    return "rows=" + std::to_string(rows) + " check=" + std::to_string(sum % 1000);
}

namespace {

// Every unit in a list: opened and moved to the last row.
std::string openWholeList(bench::Context& ctx, bench::Timer& timer, bool paged) {
    auto c = files::schema::openDatabase(ctx.goodsFile());
    data::DataSet list(*c);
    list.setSql(QStringLiteral("select * from hwgl order by hwid"));
    list.setTable(QStringLiteral("hwgl"), QStringLiteral("hwid"));
    list.setPaged(paged);
    timer.start();
    list.open();
    list.last();
    const QString lastModel = list.value(QStringLiteral("hwmc")).toString();
    timer.stop();
    return "rows=" + std::to_string(list.count()) + " last=" + lastModel.toStdString();
}

} // namespace

BENCH_CASE("dataset-open") { return openWholeList(ctx, timer, false); }

// The same list paged: every key in, the last page read. Its memory is the
// keys as runs and the pages kept.
BENCH_CASE("dataset-open-paged") { return openWholeList(ctx, timer, true); }

// The same list in a grid: shown, then scrolled to the end and back, painting each time.
BENCH_CASE("grid-1M-scroll") {
    auto c = files::schema::openDatabase(ctx.goodsFile());
    data::DataSet list(*c);
    list.setSql(QStringLiteral("select * from hwgl order by hwid"));
    list.setTable(QStringLiteral("hwgl"), QStringLiteral("hwid"));
    list.open();
    timer.start();
    ui::DataGrid grid(list, {{QStringLiteral("序号"), QStringLiteral("hwid")},
                             {QStringLiteral("货物型号"), QStringLiteral("hwmc")},
                             {QStringLiteral("入库日期"), QStringLiteral("rkrq")},
                             {QStringLiteral("备注"), QStringLiteral("remark")}});
    grid.resize(800, 600);
    grid.show();
    QApplication::processEvents();
    const QPixmap first = grid.grab();
    list.last();
    QApplication::processEvents();
    const QPixmap end = grid.grab();
    list.first();
    QApplication::processEvents();
    timer.stop();
    return "rows=" + std::to_string(grid.model()->rowCount()) + " shown=" + std::to_string(!end.isNull());
}
