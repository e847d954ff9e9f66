#pragma once

#include "reports/stocksummary.h"

#include <QWidget>

#include <vector>

class QChart;
class QChartView;

namespace reports {

// The chart of the summary window: the stock of the models shown as bars, or
// one model's movement per day as lines. The only code that draws charts.
class SummaryChart : public QWidget {
    Q_OBJECT
public:
    explicit SummaryChart(QWidget* parent = nullptr);
    ~SummaryChart() override;

    // Bars of the in-stock figures, the largest kMostBars when there are more.
    static constexpr int kMostBars = 20;
    void showStock(const std::vector<ModelLine>& lines);
    // Lines of received, issued to dealers and sold in stores per day, every
    // day of the period (a long period: from its first to its last moving day).
    void showDays(const ModelLine& line, const std::vector<DayFigures>& days, const DayRange& period);

    // A picture of the chart as shown; false when the file cannot be written.
    bool savePng(const QString& file) const;

    QChartView* view() const { return view_; }
    // The label of a line whose units carry no code.
    static QString noCode();

private:
    void replace(QChart* chart);

    QChartView* view_ = nullptr;
};

} // namespace reports
