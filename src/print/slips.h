#pragma once

#include "db/connection.h"
#include "print/job.h"

#include <QDate>
#include <QString>

#include <vector>

// The papers that leave the warehouse with the goods: the delivery note of a
// bill and the slip of a store sale.
namespace print {

// The company's own name, address and telephone (one row of dwxx, kept in
// 代码维护 › 单位信息); empty before they are entered.
struct Company {
    QString name;
    QString address;
    QString tel;
};
Company readCompany(db::Connection& conn);

// 出库单: every unit issued under one bill number to one customer, whenever
// it was issued; for a unit without a bill number, that unit alone.
struct DeliveryNote {
    struct Unit {
        QString model;
        QString name; // the model's name in the model list
        QString barcode;
        QString remark;
    };
    Company company;
    QString bill; // empty: a note of one unit
    qint64 unitNumber = 0;
    QDate firstIssued;
    QDate lastIssued;
    QString customer;
    QString tel;     // the dealer list's, else the unit's
    QString address; // the dealer list's, else the unit's
    QString operatorName;
    std::vector<Unit> units;
};
// The note of the bill of unit `hwid`; throws db::Error when there is no such unit.
DeliveryNote readDeliveryNote(db::Connection& conn, qint64 hwid);

// 卖场销售单: one store sale with its units.
struct SaleSlip {
    struct Unit {
        QString model;
        QString barcode;
    };
    Company company;
    qint64 sale = 0;
    QString store;
    QString customer;
    QString tel;
    QString address;
    QDate bought;
    QDate delivered;
    QString system;   // 操作系统
    QString software; // 促销软件
    QString gifts;    // 促销品
    QString promoter; // 促销员
    QString engineer; // 工程师
    QString remark;
    std::vector<Unit> units;
};
// Throws db::Error when there is no such sale.
SaleSlip readSaleSlip(db::Connection& conn, qint64 mcid);

Job deliveryNoteJob(const DeliveryNote& note);
Job saleSlipJob(const SaleSlip& slip);

// What the windows' print buttons do: read, then print through printing().
void printDeliveryNote(db::Connection& conn, qint64 hwid, QWidget* parent);
void printSaleSlip(db::Connection& conn, qint64 mcid, QWidget* parent);

} // namespace print
