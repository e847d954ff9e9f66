// The stock summary window on the shared file: opened (this month) and
// refreshed, then refreshed on a month in which units moved every day,
// narrowed by category and by supplier, and with one model's days drawn.
#include "bench/bench.h"
#include "files/schema.h"
#include "reports/kchz.h"
#include "reports/summarymodel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTableView>

#include <string>

namespace {

// Runs an action on the window and lets it paint; its time in ms.
template <class F>
double timed(F action) {
    bench::Timer t;
    t.start();
    action();
    QApplication::processEvents();
    t.stop();
    return t.ms();
}

std::string figure(const char* name, double ms) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s=%.1f", name, ms);
    return buf;
}

} // namespace

// The window on the shared file, whatever its size (--rows).
static std::string summaryCase(bench::Context& ctx, bench::Timer& timer) {
    auto c = files::schema::openDatabase(ctx.goodsFile());
    // The file's models are all of one category; it is offered once it is listed.
    c->exec(QStringLiteral("insert into cktype (type_name) values (?)"), {QStringLiteral("笔记本")});
    timer.start();
    TkchzFrm w(*c);
    w.show();
    QApplication::processEvents();
    timer.stop();
    const std::string opened = "models=" + std::to_string(w.model().summary().lines.size()) +
                               " in_stock=" + std::to_string(w.model().summary().totals.inStock);

    std::string out = opened + figure("again_ms", timed([&] { w.btnRefreshClick(); }));
    // Narrowed to a supplier on the period it opened with, and back.
    auto* supplier = w.findChild<QComboBox*>(QStringLiteral("cmbJhname"));
    out += figure("supplier_now_ms", timed([&] {
                      supplier->setCurrentIndex(2);
                      w.btnRefreshClick();
                  }));
    supplier->setCurrentIndex(0);
    w.btnRefreshClick();
    // March 2025: the bench file receives and issues units on every day of it.
    w.findChild<QDateEdit*>(QStringLiteral("dtpStart"))->setDate(QDate(2025, 3, 1));
    w.findChild<QDateEdit*>(QStringLiteral("dtpEnd"))->setDate(QDate(2025, 3, 31));
    out += figure("refresh_ms", timed([&] { w.btnRefreshClick(); }));
    out += " received=" + std::to_string(w.model().summary().totals.received);
    auto* category = w.findChild<QComboBox*>(QStringLiteral("cmbType"));
    out += figure("category_ms", timed([&] {
                      category->setCurrentIndex(1);
                      w.btnRefreshClick();
                  }));
    category->setCurrentIndex(0);
    out += figure("supplier_ms", timed([&] {
                      supplier->setCurrentIndex(2);
                      w.btnRefreshClick();
                  }));
    out += " supplier_in_stock=" + std::to_string(w.model().summary().totals.inStock);
    auto* grid = w.findChild<QTableView*>(QStringLiteral("DBGrid1"));
    // A model of that supplier with units moving in March.
    out += figure("model_days_ms", timed([&] { grid->selectRow(w.model().rowOf(QStringLiteral("xh-021"))); }));
    return out + " file_rows=" + std::to_string(ctx.rows);
}

BENCH_CASE("summary-1M") { return summaryCase(ctx, timer); }

// The same at 10,000,000 units (--rows 10000000, the file kept with --keep):
// the in-stock figures come from the kept counts, so the size of the file
// shows only in the period's movements.
BENCH_CASE("summary-10M") { return summaryCase(ctx, timer); }
