// Stock-taking on a large file: scans into a count through the window, and the
// finish of a count that takes units in and out.
#include "units/stocktake.h"

#include "bench/bench.h"
#include "bench/support.h"
#include "files/schema.h"
#include "stocktake/pd.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

// Starts a count of the whole warehouse in the window, then scans 1,000 codes
// (each a model of the file, some typed with blanks and in small letters) with
// Return; reports the start, the mean and the slowest scan.
BENCH_CASE("stocktake-scan-1M") {
    auto c = files::schema::openDatabase(ctx.goodsFile());
    bench::QuietPrompter prompter;
    TpdFrm w(*c);
    w.show();
    QApplication::processEvents();
    bench::Timer start;
    start.start();
    w.findChild<QPushButton*>("btnNew")->click();
    start.stop();
    auto* box = w.findChild<QLineEdit*>("edtScan");
    auto* count = w.findChild<QPushButton*>("btnScan");

    constexpr int kScans = 1000;
    double slowest = 0;
    for (int i = 0; i < kScans; ++i) {
        const QString code = QStringLiteral("XH-%1").arg(i % 50, 3, 10, QLatin1Char('0'));
        box->setText(i % 7 ? code : QStringLiteral(" ") + code.toLower());
        bench::Timer one;
        timer.start();
        one.start();
        count->click();
        one.stop();
        timer.stop();
        slowest = std::max(slowest, one.ms());
    }
    const qint64 scans = c->scalar(QStringLiteral("select count(*) from pdsm")).toInt();
    return "scans=" + std::to_string(scans) + " start_ms=" + std::to_string(start.ms()) +
           " mean_ms=" + std::to_string(timer.ms() / kScans) + " slowest_ms=" + std::to_string(slowest) +
           " messages=" + std::to_string(prompter.messages);
}

// A count of every model with half the models 200 over their stock and half
// 200 under: 5,000 units taken in and 5,000 taken out, with their history, by
// the finish alone.
BENCH_CASE("stocktake-finish-1M") {
    auto c = files::schema::openDatabase(ctx.goodsFile());
    units::StockTake take(*c);
    const qint64 id = take.start({});
    int model = 0;
    for (const units::CountLine& l : take.lines(id)) {
        if (!l.model.startsWith(QLatin1String("XH-")))
            continue;
        take.setCounted(id, l.model, std::max<qint64>(0, l.inStock + (model++ % 2 ? -200 : 200)));
    }
    const units::CountDifferences d = take.differences(id);
    timer.start();
    const bool finished = take.finish(id);
    timer.stop();
    const qint64 recorded = c->scalar(QStringLiteral("select count(*) from hwll where cz in (?, ?)"),
                                      {QStringLiteral("盘盈"), QStringLiteral("盘亏")})
                                .toInt();
    return "finished=" + std::to_string(finished) + " gained=" + std::to_string(d.gained) +
           " lost=" + std::to_string(d.lost) + " recorded=" + std::to_string(recorded);
}
