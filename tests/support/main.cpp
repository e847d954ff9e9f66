// Test programs run real widgets on the offscreen platform.
#include "files/access.h"
#include "support/privatehome.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Another platform only when asked for (xcb under xvfb-run, to look at the windows).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    testing_support::usePrivateHome(home);
    QApplication app(argc, argv);
    files::access::setReaderProgram(QStringLiteral(VELMORA_ACCESS_READER));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
