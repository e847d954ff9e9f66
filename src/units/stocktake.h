#pragma once

#include "db/connection.h"
#include "units/rows.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace units {

// The states of a count (pd.zt).
inline const QString kCounting = QStringLiteral("进行中");
inline const QString kCountFinished = QStringLiteral("完成");
inline const QString kCountAbandoned = QStringLiteral("作废");

// The mark of a line whose model went in or out of stock since the count
// started (or since its count was last typed).
inline const QString kMovedMark = QStringLiteral("盘点期间有出入库");

struct Count {
    qint64 id = 0;
    QDateTime started;
    QDateTime finished; // invalid while in progress
    QString operatorCode;
    QString operatorName;
    QString state;
    QString category; // empty for the whole warehouse
    QString note;
};

// A model's line of a count. `inStock` is the stock now while the count runs,
// and the stock at the finish afterwards.
struct CountLine {
    QString model;
    QString name;
    qint64 atStart = 0;
    qint64 counted = 0;
    qint64 inStock = 0;
    bool moved = false;
    qint64 difference() const { return counted - inStock; }
};

enum class ScanResult {
    Counted,      // one more of the model
    Unknown,      // no model has this code
    OutsideCount, // a model of another category than the count's
    Closed,       // the count was finished or abandoned (at another desk)
};

struct ScanOutcome {
    ScanResult result = ScanResult::Unknown;
    QString model; // the model counted, as the count's line names it
    qint64 counted = 0;
};

// What the window says beside the scan box for a scan that counted nothing.
QString messageFor(ScanResult r, const QString& code);

// What finishing would do: the models whose count differs from the stock now,
// and the units it takes in and takes out.
struct CountDifferences {
    int models = 0;
    qint64 gained = 0;
    qint64 lost = 0;
};

// The stock-takes: counting the shelves by model against the books, from
// every desk into the one count in progress, and setting the books right.
// Scans from several desks add up: each is one atomic increment of the line
// together with a row of the scan, taken in turns with the finish.
class StockTake {
public:
    // The desk and operator are the session's when the object is made.
    explicit StockTake(db::Connection& conn);
    ~StockTake();
    StockTake(const StockTake&) = delete;
    StockTake& operator=(const StockTake&) = delete;

    // The code a scanner or a clerk gives, as the models are compared: every
    // blank dropped (letter case is the database's to ignore).
    static QString folded(const QString& code);

    // The count in progress, of whichever desk started it.
    std::optional<Count> inProgress();
    std::optional<Count> count(qint64 id);
    // Every count, the latest first.
    std::vector<Count> counts();

    // Starts a count of the whole warehouse (empty category) or of one
    // category: a line per model of the model list or with units in stock,
    // the stock now as its start, 0 counted. Throws DbError when a count is
    // in progress already.
    qint64 start(const QString& category, const QString& note = {});

    ScanOutcome scan(qint64 id, const QString& code);
    // Takes back this desk's last scan into the count; the model, or nothing
    // when the desk has none left (or the count is no longer in progress).
    std::optional<QString> undoLastScan(qint64 id);
    // The desk's scans into the count, the latest first.
    std::vector<QString> recentScans(qint64 id, int limit);
    // A counted quantity typed in; it confirms the line against the moves
    // before it. False when the count has no such line or is not in progress.
    bool setCounted(qint64 id, const QString& model, qint64 counted);

    std::vector<CountLine> lines(qint64 id);
    CountDifferences differences(qint64 id);

    // Finishes the count in one transaction: the difference of each line
    // against the stock at this moment kept with it, a unit taken in for each
    // one counted beyond the stock (盘盈) and the units an issue would take
    // first taken out for each one missing (盘亏), with their history. False
    // when the count was no longer in progress.
    bool finish(qint64 id, const QDate& today = QDate::currentDate());
    // Ends the count without changing any unit.
    bool abandon(qint64 id);

private:
    bool lockOpen(qint64 id);
    std::vector<std::pair<QString, qint64>> stockByModel();

    db::Connection& conn_;
    UnitRows units_;
    QString desk_;
    QString operatorCode_;
    QString operatorName_;
    std::unique_ptr<db::Statement> state_;
    // The lines of the count last scanned into, by their code folded: a
    // count's lines are fixed when it starts.
    qint64 linesOf_ = 0;
    std::map<QString, std::pair<qint64, QString>> lineKeys_;
    std::unique_ptr<db::Statement> increment_;
    std::unique_ptr<db::Statement> addScan_;
};

} // namespace units
