#pragma once

#include "data/criteria.h"
#include "db/connection.h"
#include "queries/goodscriteria.h"

#include <QDate>
#include <QString>

#include <vector>

namespace reports {

using data::DayRange;

// What the summary is asked: the goods query's category and supplier
// narrowing, and the period whose movements it counts.
struct SummaryQuery {
    QString category; // a category name: the units of its models
    QString supplier; // a supplier name: the units of every supplier of that name
    DayRange period;  // whole days, both ends included
};

// The figures of one model, or of all of them together.
struct ModelLine {
    // The model code as the database compares codes (its lower()): the units
    // of one line are those whose code equals the line's, letter case aside.
    // Empty for the units that carry no code.
    QString key;
    QString xh;           // the model's code; the units' own code when no model has it
    QString mc;           // the model's name
    QString typeName;     // the model's category
    qint64 inStock = 0;   // in stock now
    qint64 received = 0;  // stocked in during the period
    qint64 toDealers = 0; // issued to dealers during the period
    qint64 inStores = 0;  // sold under store sales during the period
    QDate lastCounted;    // the day of the last finished stock-take that counted the model
};

struct Summary {
    std::vector<ModelLine> lines; // one per model with units, most in stock first
    ModelLine totals;
};

// Counts the units by model with grouped statements over the indexes: the
// goods list is never read whole. Every figure is what the goods query finds
// for the same criteria (see goodsQueryFor).
Summary stockSummary(db::Connection& conn, const SummaryQuery& query);

// One day's movement of a line's units.
struct DayFigures {
    QDate day;
    qint64 received = 0;
    qint64 toDealers = 0;
    qint64 inStores = 0;
};

// The days of the period on which a line's units moved, in order; days
// without movement are left out.
std::vector<DayFigures> dailyMovement(db::Connection& conn, const SummaryQuery& query, const ModelLine& line);

// Which units a figure counts.
enum class Figure {
    InStock,  // state "入"
    Received, // stock-in day in the period
    Issued,   // state "出", issue day in the period: to dealers and under store sales together
};

// The goods query whose units a figure counts (for all models together).
// Issued units are told apart by the store sale they carry: a unit sold under
// one keeps its number (mcid), an issue to a dealer clears it.
queries::GoodsQuery goodsQueryFor(const SummaryQuery& query, Figure figure);

// The condition that tells issued units sold under a store sale from those
// issued to a dealer.
QString soldInStoreCondition();

} // namespace reports
