// Exporting 100,000 goods rows: the export walk into an .xlsx against a bare
// libxlsxwriter loop that writes the same cells from memory.
#include "bench/bench.h"
#include "bench/support.h"
#include "data/dataset.h"
#include "db/dates.h"
#include "export/exporter.h"
#include "export/xlsxsheet.h"
#include "files/schema.h"

#include <QFileInfo>

#include <string>
#include <xlsxwriter.h>

namespace {

constexpr int kRows = 100000;

struct GoodsList {
    // Declared first, so the connection is built before the three sets that take it and destroyed
    // after them, since members are destroyed in reverse order.
    std::unique_ptr<db::Connection> conn;
    // The list is declared last, so it is destroyed before the two sets its lookup fields point
    // to.
    std::unique_ptr<data::DataSet> suppliers, categories, list;
    explicit GoodsList(const QString& file) : conn(files::schema::openDatabase(file)) {
        suppliers = std::make_unique<data::DataSet>(*conn);
        categories = std::make_unique<data::DataSet>(*conn);
        list = std::make_unique<data::DataSet>(*conn);
        suppliers->setSql(QStringLiteral("select * from jhdw"));
        categories->setSql(QStringLiteral("select * from cktype"));
        suppliers->open();
        categories->open();
        // The limit is bound as kRows, and ordering by hwid gives both export cases the same
        // 100,000 rows in the same order.
        list->setSql(QStringLiteral("select * from hwgl order by hwid limit ?"), {kRows});
        list->setTable(QStringLiteral("hwgl"), QStringLiteral("hwid"));
        list->addLookupField(QStringLiteral("jhname"), QStringLiteral("jhid"), suppliers.get(), QStringLiteral("jhid"),
                             QStringLiteral("dwmc"));
        list->addLookupField(QStringLiteral("type_name"), QStringLiteral("type_id"), categories.get(),
                             QStringLiteral("type_id"), QStringLiteral("type_name"));
        list->open();
    }
};

} // namespace

BENCH_CASE("export-100k") {
    GoodsList g(ctx.goodsFile());
    QString written;
    // The second callback keeps the path of the written file, which the kb figure is read from
    // afterwards.
    exporting::Desktop desk{[] { return true; },
                            [&](const QString& f) {
                                written = f;
                                return true;
                            },
                            [&] { return ctx.dir; }};
    exporting::XlsxSpreadsheet sheet(exporting::goodsListLayout().title, desk);
    // Only the export walk is timed; opening the list and building the sheet stay outside the
    // clock.
    timer.start();
    exporting::exportList(*g.list, exporting::goodsListLayout(), sheet);
    timer.stop();
    return "rows=" + std::to_string(g.list->count()) + " kb=" + bench::sizeKb(written);
}

BENCH_CASE("export-bare-100k") {
    GoodsList g(ctx.goodsFile());
    const exporting::Layout& layout = exporting::goodsListLayout();
    const int n = static_cast<int>(layout.columns.size());
    // The same cells, taken out of the list beforehand: numbers, day numbers, UTF-8 texts.
    std::vector<bench::BareCell> cells;
    // One cell per column per row, so rows times n cells are reserved up front.
    cells.reserve(size_t(g.list->count()) * n);
    // The timer is not touched during this walk, so reading values out of the list stays outside
    // what the bare case measures.
    for (g.list->first(); !g.list->eof(); g.list->next())
        for (const auto& col : layout.columns)
            cells.push_back(bench::bareCell(g.list->value(col.field)));
    return bench::writeBare(ctx.dir + QStringLiteral("/bare.xlsx"), layout, cells, timer);
}
