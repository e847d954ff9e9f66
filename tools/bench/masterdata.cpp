// Master data on a large catalogue: opening the model window on a category of
// 20,000 models, and adding models one by one (each new code is checked over
// all categories before it is stored).
#include "bench/bench.h"
#include "bench/support.h"
#include "files/schema.h"
#include "masterdata/hwxh.h"
#include "ui/datagrid.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QPushButton>

#include <string>

namespace {

// Number of models seeded into the catalogue. Every tenth index goes to 台式机, so 2,000 models are
// desktops and 18,000 are notebooks.
constexpr int kModels = 20000;
// Number of models the add case enters through the window, one add-and-save at a time.
constexpr int kAdded = 200;

// Builds a fresh file with the two categories and kModels models, then returns the open connection
// for the window to use.
std::unique_ptr<db::Connection> catalogue(bench::Context& ctx) {
    const QString file = ctx.freshFile(QStringLiteral("catalogue.mdb"));
    auto c = files::schema::openDatabase(file);
    c->exec(QStringLiteral("insert into cktype (type_name) values (?), (?)"),
            {QStringLiteral("笔记本"), QStringLiteral("台式机")});
    // All model inserts share one transaction and one prepared statement, and they are committed
    // together once the loop ends.
    db::Transaction tx(*c);
    auto st = c->prepare(QStringLiteral("insert into hwxh (xh, type_name, mc) values (?, ?, ?)"));
    for (int i = 0; i < kModels; ++i) {
        st->reset();
        // Codes are zero-padded to six digits (i = 42 gives M-000042), so each one is unique.
        st->bind(1, QStringLiteral("M-%1").arg(i, 6, 10, QLatin1Char('0')));
        st->bind(2, i % 10 == 0 ? QStringLiteral("台式机") : QStringLiteral("笔记本"));
        st->bind(3, QStringLiteral("型号 %1").arg(i));
        st->step();
    }
    tx.commit();
    return c;
}

} // namespace

BENCH_CASE("models-open-20k") {
    auto c = catalogue(ctx);
    bench::QuietPrompter quiet;
    // The timed span covers constructing the window, showing it, and handling the events that are
    // pending.
    timer.start();
    ThwxhFrm w(*c);
    w.show();
    QApplication::processEvents();
    timer.stop();
    return "models_listed=" + std::to_string(w.list().count());
}

BENCH_CASE("models-add-200") {
    auto c = catalogue(ctx);
    bench::QuietPrompter quiet;
    ThwxhFrm w(*c);
    w.show();
    QApplication::processEvents();
    auto* grid = w.findChild<ui::DataGrid*>(QStringLiteral("dbgXh"));
    auto* add = w.findChild<QPushButton*>(QStringLiteral("btnAdd"));
    auto* save = w.findChild<QPushButton*>(QStringLiteral("btnSave"));
    timer.start();
    for (int i = 0; i < kAdded; ++i) {
        add->click();
        // The row that add made current is the one whose first column gets the new code.
        const int row = w.list().currentRow();
        // The codes N-0 to N-199 cannot clash with the seeded M- codes.
        grid->model()->setData(grid->model()->index(row, 0), QStringLiteral("N-%1").arg(i));
        save->click();
    }
    timer.stop();
    // Seeded rows are subtracted, so a run in which every save stored a row reports 20,200 −
    // 20,000 = 200.
    const qint64 stored = c->scalar(QStringLiteral("select count(*) from hwxh")).toInt() - kModels;
    return "stored=" + std::to_string(stored) + " messages=" + std::to_string(quiet.messages) +
           " ms_per_model=" + std::to_string(timer.ms() / kAdded);
}
