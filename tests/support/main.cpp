// Test programs run real widgets on the offscreen platform.
#include "files/access.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Another platform only when asked for (xcb under xvfb-run, to look at the windows).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, the log and Qt's own file-dialog memory go to folders of this run:
    // a folder a test chose once (or the desk's own settings) must not steer the next run.
    QTemporaryDir home;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(var, QDir(home.path()).filePath(QString::fromLatin1(var)).toUtf8());
    QApplication app(argc, argv);
    files::access::setReaderProgram(QStringLiteral(VELMORA_ACCESS_READER));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
