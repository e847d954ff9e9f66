#include "reports/summarychart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPixmap>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace reports {

namespace {

// Longer periods are drawn from their first to their last moving day, so
// that ten years of a few sales do not shrink to a line along the axis.
constexpr qint64 kLongestAxisDays = 366;

QString label(const ModelLine& l) { return l.key.isEmpty() ? SummaryChart::noCode() : l.xh; }

QValueAxis* countAxis(qint64 most) {
    auto* axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setRange(0, std::max<qint64>(most, 4));
    axis->applyNiceNumbers();
    // Counts are whole: no tick between two units.
    axis->setMinorTickCount(0);
    return axis;
}

} // namespace

SummaryChart::SummaryChart(QWidget* parent) : QWidget(parent) {
    view_ = new QChartView(this);
    view_->setObjectName(QStringLiteral("chtKchz"));
    view_->setAccessibleName(QStringLiteral("图表"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumSize(360, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    showStock({});
}

SummaryChart::~SummaryChart() = default;

QString SummaryChart::noCode() { return QStringLiteral("（无型号）"); }

void SummaryChart::replace(QChart* chart) {
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    QChart* old = view_->chart();
    // The view hands the old chart back rather than deleting it.
    view_->setChart(chart);
    delete old;
}

void SummaryChart::showStock(const std::vector<ModelLine>& lines) {
    std::vector<const ModelLine*> top;
    for (const ModelLine& l : lines)
        top.push_back(&l);
    const auto most = [](const ModelLine* a, const ModelLine* b) {
        if (a->inStock != b->inStock)
            return a->inStock > b->inStock;
        return a->xh.compare(b->xh, Qt::CaseInsensitive) < 0;
    };
    const size_t shown = std::min<size_t>(top.size(), kMostBars);
    std::partial_sort(top.begin(), top.begin() + static_cast<std::ptrdiff_t>(shown), top.end(), most);
    top.resize(shown);

    auto* chart = new QChart;
    chart->setTitle(lines.size() > static_cast<size_t>(kMostBars)
                        ? QStringLiteral("在库最多的 %1 个型号（共 %2 个）").arg(kMostBars).arg(lines.size())
                        : QStringLiteral("各型号在库数量"));
    chart->legend()->hide();
    auto* set = new QBarSet(QStringLiteral("在库"));
    QStringList categories;
    qint64 largest = 0;
    // A horizontal chart draws its first category at the bottom: the largest goes last.
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        *set << static_cast<qreal>((*it)->inStock);
        categories << label(**it);
        largest = std::max(largest, (*it)->inStock);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    // Each count beside its bar, in the colour of text (the default is white, for inside a bar).
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    set->setLabelColor(palette().color(QPalette::WindowText));
    series->setLabelsVisible(true);
    auto* models = new QBarCategoryAxis;
    models->append(categories);
    // Qt cuts a label to "…" once its line (leading included) is taller than
    // a bar's slot, which twenty bars in a CJK face are at a desk's size; the
    // code's glyphs still fit the slot whole.
    models->setTruncateLabels(false);
    chart->addAxis(models, Qt::AlignLeft);
    series->attachAxis(models);
    // Room beyond the longest bar for its label.
    QValueAxis* counts = countAxis(largest + largest / 8 + 1);
    chart->addAxis(counts, Qt::AlignBottom);
    series->attachAxis(counts);
    replace(chart);
}

void SummaryChart::showDays(const ModelLine& line, const std::vector<DayFigures>& days, const DayRange& period) {
    QDate from = period.from, to = period.to;
    if (from.isValid() && to.isValid() && from.daysTo(to) >= kLongestAxisDays && !days.empty()) {
        from = std::max(from, days.front().day);
        to = std::min(to, days.back().day);
    }
    if (!from.isValid() || !to.isValid() || from > to || from.daysTo(to) >= 20 * kLongestAxisDays) {
        // Nothing sensible to span (an open or reversed period): the days that moved.
        to = days.empty() ? (to.isValid() ? to : QDate::currentDate()) : days.back().day;
        from = days.empty() ? to : days.front().day;
    }

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("%1 %2 每日出入库").arg(label(line), line.mc).trimmed());
    chart->legend()->setAlignment(Qt::AlignBottom);
    const QString names[] = {QStringLiteral("入库"), QStringLiteral("经销出库"), QStringLiteral("卖场销售")};
    QLineSeries* series[3];
    for (int i = 0; i < 3; ++i) {
        series[i] = new QLineSeries;
        series[i]->setName(names[i]);
    }
    qint64 largest = 0;
    auto next = days.begin();
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        while (next != days.end() && next->day < d)
            ++next;
        const bool moved = next != days.end() && next->day == d;
        const qint64 values[] = {moved ? next->received : 0, moved ? next->toDealers : 0, moved ? next->inStores : 0};
        const qreal x = static_cast<qreal>(QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch());
        for (int i = 0; i < 3; ++i) {
            series[i]->append(x, static_cast<qreal>(values[i]));
            largest = std::max(largest, values[i]);
        }
    }
    auto* dates = new QDateTimeAxis;
    dates->setFormat(from.year() == to.year() ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM-dd"));
    dates->setTickCount(std::clamp<int>(static_cast<int>(from.daysTo(to)) + 1, 2, 8));
    dates->setRange(QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0)));
    chart->addAxis(dates, Qt::AlignBottom);
    QValueAxis* counts = countAxis(largest);
    chart->addAxis(counts, Qt::AlignLeft);
    for (QLineSeries* s : series) {
        chart->addSeries(s);
        s->attachAxis(dates);
        s->attachAxis(counts);
    }
    replace(chart);
}

bool SummaryChart::savePng(const QString& file) const { return view_->grab().save(file, "PNG"); }

} // namespace reports
