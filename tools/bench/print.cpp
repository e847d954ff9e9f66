// Printing to PDF: a delivery note of a bill of 1,000 units, and the goods list
// of about 100,000 units as the list window shows them, with its progress
// (pages done) and the memory it takes while the pages go out.
#include "bench/bench.h"
#include "bench/support.h"
#include "files/schema.h"
#include "print/list.h"
#include "print/slips.h"
#include "queries/ckmx.h"
#include "queries/goodscriteria.h"
#include "ui/datagrid.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <string>

// Seeds a fresh file with one company, one model and 1,000 units issued on one bill. Reading the
// delivery note, laying it out and writing it to PDF are all timed.
BENCH_CASE("print-bill-1000") {
    const QString file = ctx.freshFile(QStringLiteral("bill.mdb"));
    auto c = files::schema::openDatabase(file);
    {
        db::Transaction tx(*c);
        c->exec(QStringLiteral("insert into dwxx (dwmc, address, tel) values ('杭州维摩拉电子有限公司', "
                               "'杭州市西湖区文三路 398 号', '0571-88776655')"));
        c->exec(QStringLiteral("insert into hwxh (xh, type_name, mc) values ('TP-E14', '笔记本', "
                               "'ThinkPad E14 笔记本电脑')"));
        auto ins = c->prepare(QStringLiteral("insert into hwgl (hwmc, txm, if_in, rkrq, ckrq, pjh, khmc, remark) "
                                             "values ('TP-E14', ?, '出', ?, ?, 'CK20240601-007', '杭州华联电脑', ?)"));
        for (int i = 0; i < 1000; ++i) {
            // Only every fourth unit (i % 4 == 0) gets a remark, so 250 of the 1,000 units have
            // one and the rest are null.
            ins->bindAll({QStringLiteral("PF3KX%1").arg(i, 6, 10, QLatin1Char('0')), QDate(2024, 5, 1),
                          QDate(2024, 6, 1), i % 4 ? db::Value() : db::Value(QStringLiteral("随机附送鼠标与电脑包"))});
            ins->step();
            // The statement is reset after each step so that the next row can bind into it again.
            ins->reset();
        }
        tx.commit();
    }
    const QString pdf = ctx.dir + QStringLiteral("/bill.pdf");
    int pages = 0;
    timer.start();
    const print::Job job = print::deliveryNoteJob(print::readDeliveryNote(*c, 1));
    // The callback is given the pages done and the total. Returning true lets the write go on, and
    // pages keeps the last count reported.
    print::writePdf(job, pdf, [&](int done, int) {
        pages = done;
        return true;
    });
    timer.stop();
    // The file size is shown in whole KB, with the remainder dropped.
    return "units=1000 pages=" + std::to_string(pages) + " kb=" + std::to_string(QFileInfo(pdf).size() / 1024);
}

// Stock-in days of the shared file's first 70 days: about 100,000 units.
BENCH_CASE("print-list-100k") {
    auto c = files::schema::openDatabase(ctx.goodsFile());
    queries::GoodsQuery q;
    // addDays(69) makes the range 70 days long when both ends are counted: 1 January to 11 March
    // 2025.
    q.stockIn = queries::DayRange{QDate(2025, 1, 1), QDate(2025, 1, 1).addDays(69)};
    TckmxFrm w(*c);
    w.sqlWhere = queries::goodsCriteria(q);
    w.show();
    QApplication::processEvents();
    auto* grid = w.findChild<ui::DataGrid*>(QStringLiteral("DBGrid1"));
    const QString pdf = ctx.dir + QStringLiteral("/list.pdf");
    // Resident memory is sampled after the list window has loaded its rows and before any page
    // goes out.
    const double before = bench::residentMb();
    double atTenth = 0, highest = 0;
    int pages = 0, reports = 0;
    timer.start();
    const print::Job job = print::listJob(*grid, w.windowTitle());
    print::writePdf(job, pdf, [&](int done, int total) {
        pages = done;
        ++reports;
        const double now = bench::residentMb();
        highest = std::max(highest, now);
        // Integer division: with 95 pages the tenth falls at page 9. With fewer than ten pages it
        // compares against 0, and atTenth stays 0 unless done is ever 0.
        if (done == total / 10)
            atTenth = now;
        return true;
    });
    timer.stop();
    // To look at the pages afterwards.
    if (qEnvironmentVariableIsSet("VELMORA_BENCH_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("VELMORA_BENCH_KEEP_PDF"));
    char mem[160];
    // The buffer holds the three rounded megabyte figures, which are appended to the result line.
    std::snprintf(mem, sizeof mem, " list_mb=%.0f at_tenth_mb=%.0f highest_mb=%.0f", before, atTenth, highest);
    // Rows are counted from the window's own unit set, not from the file.
    return "rows=" + std::to_string(w.units().count()) + " pages=" + std::to_string(pages) +
           " progress_reports=" + std::to_string(reports) + " kb=" + std::to_string(QFileInfo(pdf).size() / 1024) + mem;
}
