/*
 * Builds the desktop that real exports use: whether this XDG desktop has a handler for .xlsx
 * files, how to open one, and which folder to write into; desktop() keeps one such Desktop whose
 * members tests may replace.
 */
#include "export/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace exporting {

namespace {

const QString kXlsxMime = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// A handler for the mime type in some mimeinfo.cache of the XDG data folders.
bool mimeCacheHasHandler() {
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QFile f(dir + QStringLiteral("/mimeinfo.cache"));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // A line counts only with a non-empty handler list after '=': a bare "mime=" line is
        // skipped.
        const QByteArray key = kXlsxMime.toUtf8() + '=';
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.startsWith(key) && line.size() > key.size())
                return true;
        }
    }
    return false;
}

bool systemCanOpen() {
    // Without xdg-open the answer is false, whatever handlers are registered.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess p;
        p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), kXlsxMime});
        // The query counts only when it ends within three seconds, exits with 0 and names a
        // default; otherwise the mime caches decide.
        if (p.waitForFinished(3000) && p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return mimeCacheHasHandler();
}

// Where a user finds the workbook again, also when nothing could show it.
QString systemFolder() {
    for (const auto place : {QStandardPaths::DocumentsLocation, QStandardPaths::HomeLocation}) {
        const QString dir = QStandardPaths::writableLocation(place);
        // mkpath creates a missing folder; a location that is empty, cannot be made or is not
        // writable falls through to the next.
        if (!dir.isEmpty() && QDir().mkpath(dir) && QFileInfo(dir).isWritable())
            return dir;
    }
    return QDir::tempPath();
}

} // namespace

Desktop systemDesktop() {
    return {systemCanOpen, [](const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); },
            systemFolder};
}

Desktop& desktop() {
    // Built on first call; a member replaced in this object applies to every later call of
    // desktop().
    static Desktop d = systemDesktop();
    return d;
}

} // namespace exporting
