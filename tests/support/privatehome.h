#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace testing_support {

// Points the settings, the log and Qt's own file-dialog memory at folders of
// this run, before the application starts: a folder a test once chose (or the
// desk's own settings) must never steer the next run.
inline void usePrivateHome(const QTemporaryDir& home) {
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(var, QDir(home.path()).filePath(QString::fromLatin1(var)).toUtf8());
}

} // namespace testing_support
