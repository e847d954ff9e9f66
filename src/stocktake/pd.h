#pragma once

#include "db/connection.h"
#include "units/stocktake.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// Stock-taking (盘点): the count in progress, opened on whichever desk; the
// shelves scanned model by model or counted by hand into the grid, the
// differences against the stock now, and the count finished into stock-ins and
// issues or abandoned. The past counts are listed below.
class TpdFrm : public QDialog {
    Q_OBJECT
public:
    explicit TpdFrm(db::Connection& conn, QWidget* parent = nullptr);
    ~TpdFrm() override;

    // The count shown (0 for none in progress).
    qint64 shownCount() const { return count_; }
    // What the window says beside the scan box (an unknown code, in red).
    QString scanMessage() const;

public slots:
    void btnNewClick();
    // A scan: the code in the box and Return.
    void edtScanReturn();
    void btnUndoClick();
    // The count sheet, blind or filled, through the preview.
    void btnPrintClick();
    // The models' shelf labels with their bar codes.
    void btnLabelsClick();
    void btnFinishClick();
    void btnAbandonClick();
    void btnExcelClick();

private:
    void load();
    void fillLines();
    void fillCounts();
    void showLine(int row, const units::CountLine& l);
    void typed(QTableWidgetItem* item);
    void setMessage(const QString& text);

    db::Connection& conn_;
    units::StockTake take_;
    qint64 count_ = 0;
    std::vector<units::CountLine> lines_;
    bool filling_ = false;

    QComboBox* cmbType = nullptr;
    QLineEdit* edtBz = nullptr;
    QPushButton* btnNew = nullptr;
    QLabel* lblCount = nullptr;
    QLineEdit* edtScan = nullptr;
    QPushButton* btnScan = nullptr;
    QLabel* lblScan = nullptr;
    QPushButton* btnUndo = nullptr;
    QListWidget* lstScans = nullptr;
    QTableWidget* dbgLines = nullptr;
    QCheckBox* cbxBlind = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnLabels = nullptr;
    QPushButton* btnFinish = nullptr;
    QPushButton* btnAbandon = nullptr;
    QTableWidget* dbgCounts = nullptr;
    QPushButton* btnExcel = nullptr;
    QPushButton* btnClose = nullptr;
};
