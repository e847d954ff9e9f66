// The history of one unit and of one bar code on the shared file (a million
// units, three records each): the 货物履历 window made, the text typed and
// "确定 &s." pressed, until the records are listed.
#include "bench/bench.h"
#include "files/schema.h"
#include "history/hwll.h"
#include "history/search.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <string>

namespace {

// How the engine runs the window's statement for a typed text.
std::string plan(db::Connection& c, const QString& typed, bool server) {
    const history::Search s = history::ofTyped(typed);
    auto st = c.prepare((server ? QStringLiteral("explain ") : QStringLiteral("explain query plan ")) + s.sql);
    st->bindAll(s.params);
    QStringList steps;
    while (st->step())
        steps << st->value(server ? 0 : 3).toString().trimmed();
    return "\"" + steps.join(QStringLiteral("; ")).toStdString() + "\"";
}

int listed(db::Connection& c, const QString& typed, bench::Timer& timer) {
    timer.start();
    ThwllFrm w(c);
    w.show();
    QApplication::processEvents();
    w.findChild<QLineEdit*>(QStringLiteral("edtTxm"))->setText(typed);
    w.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
    QApplication::processEvents();
    timer.stop();
    return w.records().count();
}

} // namespace

// A unit in stock that was issued under a bar code, taken back and corrected;
// the bar code went on to the unit before it.
BENCH_CASE("history-1M") {
    auto c = files::schema::openDatabase(ctx.goodsFile());
    const int i = ctx.rows / 2 / 3 * 3 + 1;
    const QString unit = QString::number(i + 1);
    const QString barcode = QStringLiteral("TXM%1").arg(i - 1, 9, 10, QLatin1Char('0'));
    const int records = listed(*c, unit, timer);
    bench::Timer other;
    const int carried = listed(*c, barcode, other);
    const bool server = !ctx.server.isEmpty();
    return "records=" + std::to_string(records) + " barcode_ms=" + std::to_string(other.ms()) +
           " barcode_records=" + std::to_string(carried) +
           " file_records=" + std::to_string(c->scalar(QStringLiteral("select count(*) from hwll")).toInt()) +
           " plan=" + plan(*c, unit, server);
}
