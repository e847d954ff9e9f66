#pragma once

#include "storesales/salesform.h"

// Store sale entry: the unfinished sales, newest current.
class TmcFrm : public storesales::SalesForm {
    Q_OBJECT
public:
    explicit TmcFrm(db::Connection& conn, QWidget* parent = nullptr);

public slots:
    void btnPrintClick(); // the current sale's slip

protected:
    void setSalesStatement(data::DataSet& list) override;

private:
    QPushButton* btnPrint = nullptr;
};

namespace storesales {

// The slip of the window's current sale; a sale being typed is saved first,
// as Save does, and nothing is printed when Save refused it.
void printCurrentSale(SalesForm& window);

} // namespace storesales
