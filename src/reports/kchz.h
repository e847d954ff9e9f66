#pragma once

#include "db/connection.h"
#include "reports/stocksummary.h"
#include "ui/window.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTableView;

namespace reports {
class SummaryChart;
class SummaryModel;
} // namespace reports

// Stock summary: per model the units in stock now and the units received,
// issued to dealers and sold in stores during a period, with their totals and
// a chart. Narrowed by category and supplier as the goods query narrows.
// Modeless; several may be open at once. The figures are read when the window
// opens and again at "刷新" or at any change of its choices.
class TkchzFrm : public ui::Dialog {
    Q_OBJECT
public:
    explicit TkchzFrm(db::Connection& conn, QWidget* parent = nullptr);
    ~TkchzFrm() override;

    // What the choices above the list ask now.
    reports::SummaryQuery query() const;
    reports::SummaryModel& model() { return *model_; }
    // The model line selected in the list, if any (the totals row is none).
    std::optional<reports::ModelLine> selectedLine() const;

    // What the figures shown are of: the period and the narrowing, as the
    // workbook states them under its title.
    QString choicesText() const;

    // Where "保存图表" writes; empty when the user gives up. Tests answer it.
    QString askPngFile();

public slots:
    void FormShow();
    void btnRefreshClick();
    void BitBtn2Click();
    void btnSaveChartClick();
    void btnCloseClick();

protected:
    void firstShow() override { FormShow(); }

private:
    QWidget* makeList();
    void fillChoices();
    void refresh();
    // Re-reads only when the choices ask something other than what is shown.
    void refreshIfChanged();
    void showChart();

    db::Connection& conn_;
    std::optional<reports::SummaryQuery> shownQuery_;
    reports::SummaryModel* model_ = nullptr;

    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* cmbJhname = nullptr;
    QPushButton* btnRefresh = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTableView* grdTotals = nullptr;
    reports::SummaryChart* chart_ = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* btnSaveChart = nullptr;
    QPushButton* btnClose = nullptr;
};
