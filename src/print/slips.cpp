/*
 * Reads the delivery note of a bill and the slip of a store sale from the database and turns each
 * into a print job whose render builds a Sheet. The read functions copy every value the paper
 * needs into plain structs, so rendering reads no table, and each job's render lambda holds its
 * own copy of that struct. Inside render, the Sheet's head, running head, tail and cell callbacks
 * are built from the helpers in the anonymous namespace. Each helper measures or draws from a
 * given top and returns the height it used. printDeliveryNote and printSaleSlip read first and
 * only then hand the job to printing(), so a read that throws prints nothing.
 */
#include "print/slips.h"

#include "core/codes.h"
#include "core/text.h"
#include "data/session.h"
#include "print/barcode.h"

#include <QPainter>
#include <QPrinter>

namespace print {

namespace {

// A null column becomes an empty QString, so the later isEmpty tests treat it like empty text.
QString text(const db::Value& v) { return v.isNull() ? QString() : core::trimmed(v.toString()); }
// A null date column gives an invalid QDate, which shown() prints as nothing and the issue-date
// scan in readDeliveryNote skips.
QDate date(const db::Value& v) { return v.isNull() ? QDate() : v.toDateTime().date(); }
QString shown(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// The company's name, its address and telephone, then the title, centred.
double companyAndTitle(Canvas& c, double top, const Company& company, const QString& title) {
    // Each part adds its measured height to y, and the result is y minus top, so the caller gets
    // the block's height whether the canvas draws or only measures. With a name and a contact line
    // the height is name + contact + 1.5 mm + title + 1.5 mm. Before a company row is entered,
    // only the title and the two gaps remain.
    double y = top;
    if (!company.name.isEmpty())
        y += c.text(company.name, 0, y, c.width(), printFont(14, true), Qt::AlignHCenter);
    QStringList contact;
    if (!company.address.isEmpty())
        contact << QStringLiteral("地址：") + company.address;
    if (!company.tel.isEmpty())
        contact << QStringLiteral("电话：") + company.tel;
    // Address and telephone share one centred line, four spaces apart; a company with neither gets
    // no line at all.
    if (!contact.isEmpty())
        y += c.text(contact.join(QStringLiteral("    ")), 0, y, c.width(), printFont(9), Qt::AlignHCenter);
    y += c.mm(1.5);
    y += c.text(title, 0, y, c.width(), printFont(18, true), Qt::AlignHCenter);
    return y + c.mm(1.5) - top;
}

// Pairs of caption and value, `perLine` to a line; an empty caption leaves its place empty.
double fields(Canvas& c, double top, const std::vector<std::pair<QString, QString>>& pairs, int perLine) {
    const QFont f = printFont(10);
    // Each of the perLine slots gets an equal share of the width. For example, 180 mm with perLine
    // 2 puts slots at 0 and 90 mm, each text wrapped within 88 mm, which leaves 2 mm between
    // columns.
    const double w = c.width() / perLine;
    double y = top;
    // i advances a whole line at a time; the inner bound i + k < pairs.size() lets the last line
    // hold fewer pairs than perLine.
    for (size_t i = 0; i < pairs.size(); i += perLine) {
        double h = 0;
        for (int k = 0; k < perLine && i + k < pairs.size(); ++k) {
            const auto& [caption, value] = pairs[i + k];
            // A skipped slot adds no height, so a line whose captions are all empty still advances
            // y by the 0.8 mm gap.
            if (caption.isEmpty())
                continue;
            // The line is as tall as its tallest wrapped text, so a long value in one slot pushes
            // the next line down for every slot.
            h = std::max(h, c.text(caption + QStringLiteral("：") + value, k * w, y, w - c.mm(2), f));
        }
        y += h + c.mm(0.8);
    }
    return y - top;
}

// "共 N 台" and who made the paper, then the lines to sign on.
double countAndSignatures(Canvas& c, double top, int units, const QString& madeBy, const QStringList& signers) {
    const QFont f = printFont(10);
    // The count starts 2 mm below top in the left half. The operator, when given, is right-aligned
    // in the right half from the same top, and the taller of the two sets the row's height.
    double y = top + c.mm(2);
    double h = c.text(QStringLiteral("共 %1 台").arg(units), 0, y, c.width() / 2, printFont(10, true));
    // A null madeBy leaves the operator out: saleSlipJob passes QString() here, while the delivery
    // note passes the session's operator name.
    if (!madeBy.isNull())
        h = std::max(h,
                     c.text(QStringLiteral("操作员：") + madeBy, c.width() / 2, y, c.width() / 2, f, Qt::AlignRight));
    y += h + c.mm(7);
    // Signers share the width equally, each column holding its caption followed by a rule to sign
    // on.
    const double w = c.width() / signers.size();
    const QFontMetricsF m(f, &c.device());
    double line = 0;
    for (int i = 0; i < signers.size(); ++i) {
        const double left = i * w;
        line = std::max(line, c.text(signers[i], left, y, w, f));
        // The rule starts where the caption's text ends and lies 0.8 mm under the baseline (top
        // plus ascent). It stops 6 mm short of the column's right edge. With three signers on 180
        // mm, a caption 15 mm wide in the first column gives a rule from 15 mm to 54 mm.
        const double from = left + m.horizontalAdvance(signers[i]);
        c.rule(from, y + m.ascent() + c.mm(0.8), left + w - c.mm(6) - from);
    }
    return y + line + c.mm(1) - top;
}

// The bill number's bar code, at the left under the line that names it.
double billCode(Canvas& c, double top, const Barcode& code) {
    // A code with nothing to show takes no space, so no gap is left for it under the bill line.
    if (code.isEmpty())
        return 0;
    // moduleWidthMm gets the printable width in millimetres (device units divided by one
    // millimetre's worth), and its result is turned back into device units for drawing.
    const double module = c.mm(moduleWidthMm(code, c.width() / c.mm(1)));
    const double height = c.mm(9);
    // When only measuring, the same 9 mm plus the 1 mm gap is still returned, so the layout
    // reserves the room the drawing pass will use.
    if (c.drawing())
        code.draw(*c.painter(), QPointF(0, top), module, height);
    return height + c.mm(1);
}

} // namespace

// Takes the row with the lowest dwid. Without any row the Company stays empty, and companyAndTitle
// then skips its name and contact line.
Company readCompany(db::Connection& conn) {
    Company co;
    auto st = conn.prepare(QStringLiteral("select dwmc, address, tel from dwxx order by dwid limit 1"));
    if (st->step()) {
        co.name = text(st->value(0));
        co.address = text(st->value(1));
        co.tel = text(st->value(2));
    }
    return co;
}

DeliveryNote readDeliveryNote(db::Connection& conn, qint64 hwid) {
    DeliveryNote n;
    db::Value customer;
    {
        // The statement lives in its own block, so it is destroyed before the later queries are
        // prepared; a missing unit throws before anything else is read.
        auto st = conn.prepare(QStringLiteral("select pjh, khmc, khtel, khaddress from hwgl where hwid = ?"));
        st->bind(1, hwid);
        if (!st->step())
            throw db::Error(QStringLiteral("序号为 %1 的货物已不存在").arg(hwid));
        n.bill = text(st->value(0));
        // The raw customer value is kept alongside its text because the unit query below must tell
        // a null khmc from an empty one: in SQL, a comparison with = never matches null.
        customer = st->value(1);
        n.customer = text(customer);
        n.tel = text(st->value(2));
        n.address = text(st->value(3));
    }
    // unitNumber keeps the hwid, so a note without a bill can still be named after its unit.
    n.unitNumber = hwid;
    n.company = readCompany(conn);
    n.operatorName = data::session::operatorName();
    // Every unit issued under the bill to the customer, and the unit itself in any case.
    QString where = QStringLiteral("g.hwid = ?");
    db::Params params{hwid};
    // With a bill, the where clause also takes every row with the same pjh, if_in equal to
    // kIssued, and the same khmc. Params are pushed in placeholder order. For unit 42 with bill A1
    // and a null customer this gives g.hwid = ? or (g.pjh = ? and g.if_in = ? and g.khmc is null),
    // bound to 42, A1, kIssued.
    if (!n.bill.isEmpty()) {
        where += QStringLiteral(" or (g.pjh = ? and g.if_in = ? and ") +
                 (customer.isNull() ? QStringLiteral("g.khmc is null)") : QStringLiteral("g.khmc = ?)"));
        params.push_back(n.bill);
        params.push_back(core::codes::kIssued);
        if (!customer.isNull())
            params.push_back(customer);
    }
    auto st = conn.prepare(QStringLiteral("select g.hwmc, m.mc, g.txm, g.remark, g.ckrq from hwgl g "
                                          "left join hwxh m on m.xh = g.hwmc where %1 order by g.hwid")
                               .arg(where));
    st->bindAll(params);
    while (st->step()) {
        n.units.push_back({text(st->value(0)), text(st->value(1)), text(st->value(2)), text(st->value(3))});
        // firstIssued and lastIssued become the earliest and latest valid ckrq over all rows. Rows
        // without a date are left out, and when no row has one, both stay invalid.
        const QDate d = date(st->value(4));
        if (d.isValid()) {
            if (!n.firstIssued.isValid() || d < n.firstIssued)
                n.firstIssued = d;
            if (!n.lastIssued.isValid() || d > n.lastIssued)
                n.lastIssued = d;
        }
    }
    // The dealer list knows its customers' telephone and address better than a unit does.
    if (!n.customer.isEmpty()) {
        // The first dealer row by id with exactly that name is used. Each of its two values
        // replaces the unit's only when not empty, so a dealer with a telephone but no address
        // keeps the unit's address.
        auto d = conn.prepare(QStringLiteral("select tel, addr from jxs where mc = ? order by id"));
        d->bind(1, n.customer);
        if (d->step()) {
            if (!text(d->value(0)).isEmpty())
                n.tel = text(d->value(0));
            if (!text(d->value(1)).isEmpty())
                n.address = text(d->value(1));
        }
    }
    return n;
}

SaleSlip readSaleSlip(db::Connection& conn, qint64 mcid) {
    SaleSlip s;
    s.sale = mcid;
    {
        // Same pattern as the delivery note: the first statement is scoped, and a missing sale
        // throws before the company and units are read.
        auto st = conn.prepare(QStringLiteral("select xsdd, khxm, tel, khaddress, gjrq, shrq, czxt, cxrj, cxp, "
                                              "cxy, gcs, bz from mcxs where mcid = ?"));
        st->bind(1, mcid);
        if (!st->step())
            throw db::Error(QStringLiteral("序号为 %1 的卖场销售已不存在").arg(mcid));
        s.store = text(st->value(0));
        s.customer = text(st->value(1));
        s.tel = text(st->value(2));
        s.address = text(st->value(3));
        s.bought = date(st->value(4));
        s.delivered = date(st->value(5));
        s.system = text(st->value(6));
        s.software = text(st->value(7));
        s.gifts = text(st->value(8));
        s.promoter = text(st->value(9));
        s.engineer = text(st->value(10));
        s.remark = text(st->value(11));
    }
    s.company = readCompany(conn);
    // Units belong to the sale through their mcid and come in hwid order, which is the order of
    // the numbered rows on the slip.
    auto st = conn.prepare(QStringLiteral("select hwmc, txm from hwgl where mcid = ? order by hwid"));
    st->bind(1, mcid);
    while (st->step())
        s.units.push_back({text(st->value(0)), text(st->value(1))});
    return s;
}

Job deliveryNoteJob(const DeliveryNote& note) {
    Job job;
    job.kind = QStringLiteral("bill");
    job.title = QStringLiteral("出库单");
    // With no bill, the file name uses the unit number instead; either way today's date follows,
    // and the whole goes through fileNamePart.
    const QString number = note.bill.isEmpty() ? QStringLiteral("序号%1").arg(note.unitNumber) : note.bill;
    job.name = fileNamePart(QStringLiteral("出库单-%1-%2").arg(number, today()));
    // The lambda holds its own copy of the note, so the job does not depend on the caller's note
    // staying alive. The Sheet's parts capture this lambda's locals by reference, which holds
    // because they are called only inside s.render, before those locals go out of scope.
    job.render = [note](QPrinter& printer, const Progress& progress) {
        const Barcode code = Barcode::code128(note.bill);
        QString issued = shown(note.firstIssued);
        // Prints one date, or the first and last joined by 至 when the bill's units left on
        // different days. With no dates both are invalid and equal, so the text stays empty.
        if (note.lastIssued != note.firstIssued)
            issued += QStringLiteral(" 至 ") + shown(note.lastIssued);
        const QString billText = note.bill.isEmpty() ? QStringLiteral("（无）") : note.bill;
        Sheet s;
        s.points = 10;
        s.head = [&](Canvas& c, double top) {
            double y = top + companyAndTitle(c, top, note.company, QStringLiteral("出库单"));
            const QFont f = printFont(10);
            // The bill line's height comes from the bill text; the dates share its top in the
            // right half.
            const double h = c.text(QStringLiteral("票据号：") + billText, 0, y, c.width() / 2, printFont(10, true));
            c.text(QStringLiteral("出库日期：") + issued, c.width() / 2, y, c.width() / 2, f, Qt::AlignRight);
            y += h + c.mm(0.8);
            y += billCode(c, y, code);
            y += fields(c, y, {{QStringLiteral("客户"), note.customer}, {QStringLiteral("电话"), note.tel}}, 2);
            y += fields(c, y, {{QStringLiteral("地址"), note.address}}, 1);
            return y + c.mm(1) - top;
        };
        // Pages after the first repeat only the bill number, marked 续, in place of the full head.
        s.runningHead = [&](Canvas& c, double top) {
            return c.text(QStringLiteral("出库单  票据号：%1（续）").arg(billText), 0, top, c.width(),
                          printFont(10, true)) +
                   c.mm(1.5);
        };
        s.tail = [&](Canvas& c, double top) {
            return countAndSignatures(
                c, top, static_cast<int>(note.units.size()), note.operatorName,
                {QStringLiteral("发货人："), QStringLiteral("收货人："), QStringLiteral("日期：")});
        };
        // The weights add up to 100, so each is the column's percentage of the table width.
        s.columns = {{QStringLiteral("序号"), 6, Qt::AlignRight},
                     {QStringLiteral("货物型号"), 20},
                     {QStringLiteral("名称"), 22},
                     {QStringLiteral("条形码"), 26},
                     {QStringLiteral("备注"), 26}};
        s.rows = static_cast<int>(note.units.size());
        // Column 4 and any later index fall to default and show the remark; the first column
        // numbers rows from 1.
        s.cell = [&](int r, int c) {
            const DeliveryNote::Unit& u = note.units[r];
            switch (c) {
            case 0: return QString::number(r + 1);
            case 1: return u.model;
            case 2: return u.name;
            case 3: return u.barcode;
            default: return u.remark;
            }
        };
        return s.render(printer, progress);
    };
    return job;
}

Job saleSlipJob(const SaleSlip& slip) {
    Job job;
    job.kind = QStringLiteral("sale");
    job.title = QStringLiteral("卖场销售单");
    job.name = fileNamePart(QStringLiteral("销售单-%1-%2").arg(slip.sale).arg(today()));
    job.render = [slip](QPrinter& printer, const Progress& progress) {
        Sheet s;
        s.points = 10;
        s.head = [&](Canvas& c, double top) {
            double y = top + companyAndTitle(c, top, slip.company, QStringLiteral("卖场销售单"));
            y += fields(c, y,
                        {{QStringLiteral("销售单号"), QString::number(slip.sale)},
                         {QStringLiteral("销售卖场"), slip.store},
                         {QStringLiteral("客户姓名"), slip.customer},
                         {QStringLiteral("联系电话"), slip.tel}},
                        2);
            y += fields(c, y, {{QStringLiteral("客户地址"), slip.address}}, 1);
            // The closing empty pair leaves the right half of the fourth line blank beside the
            // engineer.
            y += fields(c, y,
                        {{QStringLiteral("购机日期"), shown(slip.bought)},
                         {QStringLiteral("送货日期"), shown(slip.delivered)},
                         {QStringLiteral("操作系统"), slip.system},
                         {QStringLiteral("促销软件"), slip.software},
                         {QStringLiteral("促销品"), slip.gifts},
                         {QStringLiteral("促销员"), slip.promoter},
                         {QStringLiteral("工程师"), slip.engineer},
                         {QString(), QString()}},
                        2);
            y += fields(c, y, {{QStringLiteral("备注"), slip.remark}}, 1);
            return y + c.mm(1) - top;
        };
        s.runningHead = [&](Canvas& c, double top) {
            return c.text(QStringLiteral("卖场销售单  销售单号：%1（续）").arg(slip.sale), 0, top, c.width(),
                          printFont(10, true)) +
                   c.mm(1.5);
        };
        s.tail = [&](Canvas& c, double top) {
            return countAndSignatures(c, top, static_cast<int>(slip.units.size()), QString(),
                                      {QStringLiteral("经手人："), QStringLiteral("顾客："), QStringLiteral("日期：")});
        };
        // These weights also add up to 100.
        s.columns = {{QStringLiteral("序号"), 8, Qt::AlignRight},
                     {QStringLiteral("货物型号"), 40},
                     {QStringLiteral("条形码"), 52}};
        s.rows = static_cast<int>(slip.units.size());
        s.cell = [&](int r, int c) {
            switch (c) {
            case 0: return QString::number(r + 1);
            case 1: return slip.units[r].model;
            default: return slip.units[r].barcode;
            }
        };
        return s.render(printer, progress);
    };
    return job;
}

// readDeliveryNote runs first, and its db::Error for a missing unit leaves before printing() is
// reached; TckmxFrm::btnPrintClick calls this inside ui::guard.
void printDeliveryNote(db::Connection& conn, qint64 hwid, QWidget* parent) {
    printing().run(deliveryNoteJob(readDeliveryNote(conn, hwid)), parent);
}

void printSaleSlip(db::Connection& conn, qint64 mcid, QWidget* parent) {
    printing().run(saleSlipJob(readSaleSlip(conn, mcid)), parent);
}

} // namespace print
