#pragma once

#include "masterdata/maintenance.h"

class QLineEdit;

// The company's own name, address and telephone, printed at the head of
// every slip: one row, entered here and changed here, never deleted.
class TdwxxFrm : public masterdata::MaintenanceFrm {
    Q_OBJECT
public:
    explicit TdwxxFrm(db::Connection& conn, QWidget* parent = nullptr);

protected:
    void loadLists() override;

private:
    QLineEdit* edtDwmc = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtTel = nullptr;
};
