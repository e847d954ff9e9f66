// Velmora: start-up. Title, data module (the one connection), main window, loop.
#include "app/copies.h"
#include "app/deskstart.h"
#include "app/dmCk.h"
#include "app/firstStart.h"
#include "app/mainFrm.h"
#include "app/openers.h"
#include "app/startup.h"
#include "ui/prompter.h"
#include "ui/screenfont.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

int main(int argc, char** argv) {
    // Help and version need no screen: answered before the application starts.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--version") ||
            a == QLatin1String("-v")) {
            const bool help = a == QLatin1String("--help") || a == QLatin1String("-h");
            std::fputs((help ? app::helpText() : app::versionText()).toUtf8().constData(), stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // The screens are Chinese: Chinese forms of the characters whatever the desktop's language.
    ui::useScreenFont();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // No display name: Qt would add it to every caption ("登录 — Velmora").
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("velmora"), QIcon(QStringLiteral(":/assets/velmora.png"))));

    // Qt's own buttons and dialogs in Chinese, like the rest of the screens.
    QTranslator qtText;
    if (qtText.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtText);

    app::StartOptions start =
        app::parseStart(QApplication::arguments().mid(1), qEnvironmentVariable("VELMORA_DATABASE"));
    if (!start.error.isEmpty()) {
        std::fputs((start.error + QStringLiteral("\n\n") + app::helpText()).toUtf8().constData(), stderr);
        return 2;
    }

    // Started from the menu: the user's data folder is the working one; a
    // database named on the command line still names the file it named here.
    if (start.userData) {
        start.database = app::anchored(start.database);
        const app::DeskStart desk = app::DeskStart::forUser();
        if (const QString fault = app::enterDataFolder(desk); !fault.isEmpty()) {
            ui::prompter().stop(fault);
            return 1;
        }
        if (!start.named) {
            const std::optional<QString> chosen = app::menuDatabase(desk);
            if (!chosen)
                return 0;
            start.database = *chosen;
        }
    }

    TdmCk data(start.database);
    app::dailyCopy(data.adocnCk());
    TmainFrm mainFrm(data.adocnCk(), app::windowOpeners(data.adocnCk()));
    mainFrm.show();
    return app.exec();
}
