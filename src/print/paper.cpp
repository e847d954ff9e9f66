/*
 * Gives the page layouts of the two papers and keeps, per kind of print, the paper last chosen.
 * Choices are stored in an INI file through QSettings under "print/<kind>", with the value
 * "241x140" or "A4". The file is the one given to setSettingsFile, or velmora/velmora.conf in the
 * user's generic configuration folder when none is given.
 */
#include "print/paper.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSizeF>
#include <QStandardPaths>

#include <cmath>

namespace print {

namespace {

QString& settingsFile() {
    static QString file;
    return file;
}

QString fileInUse() {
    if (!settingsFile().isEmpty())
        return settingsFile();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/velmora/velmora.conf");
}

// Qt keeps a page size upright and turns it with the orientation.
const QPageSize& continuousSize() {
    // Given upright as 140 wide and 241 high, the size comes out as 241 × 140 mm once pageLayout
    // turns it landscape. ExactMatch keeps Qt from snapping it to a nearby standard size.
    static const QPageSize s(QSizeF(140, 241), QPageSize::Millimeter, QStringLiteral("241×140 mm"),
                             QPageSize::ExactMatch);
    return s;
}

QString key(const QString& kind) { return QStringLiteral("print/") + kind; }

} // namespace

QPageLayout pageLayout(Paper paper, bool wide) {
    if (paper == Paper::Continuous)
        return QPageLayout(continuousSize(), QPageLayout::Landscape, QMarginsF(8, 6, 8, 6), QPageLayout::Millimeter);
    return QPageLayout(QPageSize(QPageSize::A4), wide ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
}

QString paperName(Paper paper) {
    return paper == Paper::Continuous ? QStringLiteral("241×140 mm 连续纸") : QStringLiteral("A4");
}

bool paperOf(const QPageSize& size, Paper& paper) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // The tolerance is under 1 mm on each side; for example, 209.6 × 297.3 mm counts as A4. The
    // continuous form is matched either way round.
    const auto near = [&](double w, double h) { return std::abs(mm.width() - w) < 1 && std::abs(mm.height() - h) < 1; };
    if (near(210, 297)) {
        paper = Paper::A4;
        return true;
    }
    if (near(140, 241) || near(241, 140)) {
        paper = Paper::Continuous;
        return true;
    }
    return false;
}

Paper keptPaper(const QString& kind) {
    const QSettings s(fileInUse(), QSettings::IniFormat);
    // A missing key or any value other than "241x140" gives A4.
    return s.value(key(kind)).toString() == QLatin1String("241x140") ? Paper::Continuous : Paper::A4;
}

void keepPaper(const QString& kind, Paper paper) {
    // The folder is made first so that the file can be written on the first choice.
    QDir().mkpath(QFileInfo(fileInUse()).absolutePath());
    QSettings s(fileInUse(), QSettings::IniFormat);
    s.setValue(key(kind), paper == Paper::Continuous ? QStringLiteral("241x140") : QStringLiteral("A4"));
}

void setSettingsFile(const QString& path) { settingsFile() = path; }

} // namespace print
