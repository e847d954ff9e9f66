// A goods list as a clerk prints it: exported, opened in LibreOffice and
// printed to PDF, its pages read back with pdftotext (poppler-utils). Skipped
// where either program is not installed (Debian libreoffice-calc, poppler-utils).
#include "data/dataset.h"
#include "export/exporter.h"
#include "export/layouts.h"
#include "support/desktop.h"
#include "support/testdb.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Word {
    QString text;
    double top = 0, width = 0, height = 0;
};

struct Page {
    QList<Word> words;
    QString text; // the page's words, joined by spaces

    // The words of the line at the top or the foot of the page, left to right.
    QString line(bool top) const {
        double y = top ? 1e9 : -1e9;
        for (const Word& w : words)
            y = top ? std::min(y, w.top) : std::max(y, w.top);
        QStringList out;
        for (const Word& w : words)
            if (std::abs(w.top - y) < 1)
                out << w.text;
        return out.join(' ');
    }
};

// The pages of a PDF with their words and the size of each word's box, in points.
QList<Page> readPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QList<Page> pages;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            pages.append(Page{});
        } else if (xml.name() == u"word" && !pages.isEmpty()) {
            const auto a = xml.attributes();
            Word w{{},
                   a.value("yMin").toDouble(),
                   a.value("xMax").toDouble() - a.value("xMin").toDouble(),
                   a.value("yMax").toDouble() - a.value("yMin").toDouble()};
            w.text = xml.readElementText();
            pages.last().words << w;
            pages.last().text += (pages.last().text.isEmpty() ? "" : " ") + w.text;
        }
    }
    return pages;
}

// Whether a word is made of Chinese characters alone: each is one em wide,
// so the word's width over its length is the size its characters print at.
bool hanOnly(const QString& s) {
    static const QRegularExpression han(QStringLiteral("^\\p{Han}+$"));
    return han.match(s).hasMatch();
}

} // namespace

TEST(PrintedSheet, AWideGoodsListPrintsReadablyOverAsManyPagesAsItTakes) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc) or pdftotext (poppler-utils) is not installed";

    testing_support::TestDb db;
    testing_support::FakeDesktop desktop;
    auto& c = db.conn();
    const char* names[] = {"联想ThinkPad X1 Carbon 第十二代商务本", "启天M430 商用台式电脑（i5/16G/512G）",
                           "ThinkVision P27h-20 27英寸显示器", "小新Pro 16 锐龙版 高性能轻薄本"};
    {
        db::Transaction t(c);
        for (int i = 0; i < 500; ++i)
            c.exec("insert into hwgl (hwmc, if_in, txm, rkrq, ckrq, khmc, khtel, khaddress, remark) "
                   "values (?, '出', ?, ?, ?, ?, '0571-88001234 / 13905711234', ?, ?)",
                   {names[i % 4], QStringLiteral("69012345%1").arg(10000 + i), QDate(2025, 3, 1 + i % 28),
                    QDateTime(QDate(2025, 4, 1 + i % 28), QTime(14, 30)), "杭州华联电脑有限公司西湖区文三路分公司",
                    "浙江省杭州市西湖区文三路259号昌地火炬大厦1号楼15层1501室",
                    i % 7 ? "三月第二批到货，外箱完好"
                          : "外箱有轻微破损，已与承运方确认并拍照留证，客户同意照常收货并要求周末送货上门"});
        t.commit();
    }
    data::DataSet list(c);
    list.setSql("select * from hwgl order by hwid");
    list.setTable("hwgl", "hwid");
    list.open();
    const exporting::Layout& layout = exporting::goodsListLayout();
    exporting::exportToSpreadsheet(nullptr, list, layout);
    ASSERT_EQ(desktop.opened.size(), 1);

    // A profile of its own, so that a LibreOffice the user runs is not in the way.
    QTemporaryDir out;
    QProcess print;
    print.start(soffice, {"-env:UserInstallation=file://" + out.path() + "/profile", "--headless", "--convert-to",
                          "pdf", "--outdir", out.path(), desktop.last()});
    ASSERT_TRUE(print.waitForFinished(180000)) << "LibreOffice did not finish";
    const QString pdf = out.path() + "/" + QFileInfo(desktop.last()).completeBaseName() + ".pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf)) << print.readAllStandardError().toStdString();
    if (const QString keep = qEnvironmentVariable("VELMORA_SHOTS"); !keep.isEmpty())
        QFile::copy(pdf, keep + "/printed-goods-list.pdf");

    const QList<Page> pages = readPages(pdf);
    ASSERT_GT(pages.size(), 1);
    int hanWords = 0;
    QSet<QString> printedHeaders;
    for (int n = 0; n < pages.size(); ++n) {
        SCOPED_TRACE("page " + std::to_string(n + 1));
        const Page& page = pages[n];
        // The title above and the page's place below.
        EXPECT_EQ(page.line(true), layout.title);
        EXPECT_EQ(page.line(false), QStringLiteral("第 %1 页，共 %2 页").arg(n + 1).arg(pages.size()));
        // The header row on every page, over the columns the page holds.
        int headers = 0;
        for (const exporting::LayoutColumn& col : layout.columns) {
            const bool here =
                std::any_of(page.words.begin(), page.words.end(), [&](const Word& w) { return w.text == col.header; });
            headers += here ? 1 : 0;
            if (here)
                printedHeaders.insert(col.header);
        }
        EXPECT_GE(headers, 1);
        for (const Word& w : page.words) {
            if (!hanOnly(w.text))
                continue;
            ++hanWords;
            const double points = w.width / w.text.size();
            ASSERT_GE(points, 8.0) << w.text.toStdString() << " on page " << n + 1;
            ASSERT_GE(w.height, 8.0) << w.text.toStdString();
        }
    }
    EXPECT_GT(hanWords, 500);
    // Every column printed, those the page's width could not hold on pages of their own.
    EXPECT_EQ(printedHeaders.size(), int(layout.columns.size()));
}
