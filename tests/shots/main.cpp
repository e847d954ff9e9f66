// velmora-shots --out DIR [--gtest_filter=...]: pictures of every window with
// everyday data, and of the papers it prints, written into DIR for looking at.
// Under xvfb-run a desk's 1366x768 screen with its window manager; offscreen
// without a display.
#include "files/access.h"
#include "shots.h"
#include "support/privatehome.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <gtest/gtest.h>

namespace {
QString out;
} // namespace

const QString& shots::folder() { return out; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--out")
            out = QString::fromLocal8Bit(argv[i + 1]);
    if (out.isEmpty()) {
        std::fprintf(stderr, "usage: velmora-shots --out DIR [--gtest_filter=PATTERN]\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own settings never steer what is pictured.
    QTemporaryDir home;
    testing_support::usePrivateHome(home);
    QApplication app(argc, argv);
    out = QDir(out).absolutePath(); // the pictures land there whatever folder a window enters
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "velmora-shots: cannot make %s\n", qPrintable(out));
        return 1;
    }
    files::access::setReaderProgram(QStringLiteral(VELMORA_ACCESS_READER));
    return RUN_ALL_TESTS();
}
