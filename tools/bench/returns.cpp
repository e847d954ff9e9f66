// Returns on a large file: units found by their bar code and taken back.
#include "bench/bench.h"
#include "bench/support.h"
#include "files/schema.h"
#include "outbound/th.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

// Scans a bar code and presses "退货 &r" in the window, 200 times, over issued
// units spread through the file; reports the mean and the slowest return
// (the look-up and the return together) and the look-up alone.
BENCH_CASE("return-1M") {
    auto c = files::schema::openDatabase(ctx.goodsFile());
    bench::QuietPrompter prompter;
    TthFrm w(*c, units::ReturnRights{true, true});
    w.show();
    QApplication::processEvents();
    auto* barcode = w.findChild<QLineEdit*>("edtTxm");
    auto* find = w.findChild<QPushButton*>("btnFind");
    auto* take = w.findChild<QPushButton*>("btnTh");
    w.findChild<QLineEdit*>("edtReason")->setText(QStringLiteral("屏幕坏点"));

    constexpr int kReturns = 200;
    // Every third unit of the file is issued; these lie all over it.
    const int step = std::max(1, ctx.rows / 3 / kReturns) * 3;
    double slowest = 0;
    bench::Timer lookups;
    for (int i = 0; i < kReturns; ++i) {
        barcode->setText(QStringLiteral("TXM%1").arg(i * step, 9, 10, QLatin1Char('0')));
        bench::Timer one;
        timer.start();
        one.start();
        lookups.start();
        find->click();
        lookups.stop();
        take->click();
        one.stop();
        timer.stop();
        slowest = std::max(slowest, one.ms());
    }
    const qint64 back =
        c->scalar(QStringLiteral("select count(*) from hwll where cz = ?"), {QStringLiteral("退货")}).toInt();
    return "returns=" + std::to_string(kReturns) + " recorded=" + std::to_string(back) +
           " mean_ms=" + std::to_string(timer.ms() / kReturns) + " slowest_ms=" + std::to_string(slowest) +
           " lookup_mean_ms=" + std::to_string(lookups.ms() / kReturns) +
           " messages=" + std::to_string(prompter.messages);
}
