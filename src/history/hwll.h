#pragma once

#include "data/dataset.h"
#include "db/connection.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ui {
class DataGrid;
}

// The history of a unit (货物履历): every record of the unit, or of every unit
// that carried a bar code, oldest first; a unit deleted keeps its records.
// Nothing here changes a record.
class ThwllFrm : public QDialog {
    Q_OBJECT
public:
    explicit ThwllFrm(db::Connection& conn, QWidget* parent = nullptr);
    ~ThwllFrm() override;

    // Lists the records of one unit (the goods list's "履历 &h"), its number in the box.
    void showUnit(qint64 hwid);

    data::DataSet& records() { return adsHwll_; }

public slots:
    void btnSaveClick();
    void BitBtn2Click();

private:
    void list(const QString& sql, const db::Params& params);

    db::Connection& conn_;
    data::DataSet adsHwll_;

    QLineEdit* edtTxm = nullptr;
    QPushButton* btnSave = nullptr;
    ui::DataGrid* DBGrid1 = nullptr;
    QCheckBox* cbxTotal = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* btnClose = nullptr;
};
