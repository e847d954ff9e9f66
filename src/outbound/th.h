#pragma once

#include "db/connection.h"
#include "units/returns.h"

#include <QDateTime>
#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Returns (退货): a unit that a dealer's customer or a store's customer brings
// back is found by its scanned bar code and put back into stock with the
// reason; the window lists the returns made since it was opened.
class TthFrm : public QDialog {
    Q_OBJECT
public:
    TthFrm(db::Connection& conn, units::ReturnRights rights, QWidget* parent = nullptr);
    ~TthFrm() override;

    // One return made from this window, as the list shows it.
    struct Returned {
        QDateTime time;
        QString model;
        QString barcode;
        QString customer;
        QString reason;
    };
    const std::vector<Returned>& returned() const { return returned_; }
    // The unit shown, ready to be taken back.
    const std::optional<units::IssuedUnit>& shown() const { return unit_; }

public slots:
    // Looks the bar code up (Return in its box, as a scanner ends a code).
    void btnFindClick();
    void btnThClick();
    void BitBtn2Click();

private:
    void showUnit(const std::optional<units::IssuedUnit>& unit);
    void addToList(const Returned& r);

    db::Connection& conn_;
    units::ReturnRights rights_;
    units::Returns returns_;
    std::optional<units::IssuedUnit> unit_;
    std::vector<Returned> returned_;

    QLineEdit* edtTxm = nullptr;
    QPushButton* btnFind = nullptr;
    QLineEdit* edtHwmc = nullptr;
    QLineEdit* edtUnitTxm = nullptr;
    QLineEdit* edtPjh = nullptr;
    QLineEdit* edtKhmc = nullptr;
    QLineEdit* edtXsdd = nullptr;
    QLineEdit* edtMcid = nullptr;
    QLineEdit* edtCkrq = nullptr;
    QLineEdit* edtReason = nullptr;
    QPushButton* btnTh = nullptr;
    QPushButton* btnClose = nullptr;
    QTableWidget* DBGrid1 = nullptr;
    QCheckBox* cbxTotal = nullptr;
    QPushButton* BitBtn2 = nullptr;
};
