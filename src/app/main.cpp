// Velmora: start-up. Title, data module (the one connection), main window, loop.
#include "app/copies.h"
#include "app/deskstart.h"
#include "app/dmCk.h"
#include "app/firstStart.h"
#include "app/log.h"
#include "app/mainFrm.h"
#include "app/openers.h"
#include "app/startup.h"
#include "ui/prompter.h"
#include "ui/screenfont.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Writes a text to standard output or error; false when it could not be
// written whole (a full disk, a closed pipe), which the exit code then says.
bool say(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, bytes.size(), to) == std::size_t(bytes.size()) && std::fflush(to) == 0;
}

} // namespace

int main(int argc, char** argv) {
    // The options are read before the application is made: a mistyped one,
    // help and version need no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    app::StartOptions start = app::parseStart(app::ownArguments(arguments), qEnvironmentVariable("VELMORA_DATABASE"));
    if (!start.error.isEmpty()) {
        say(stderr, QStringLiteral("velmora: %1\n\n").arg(start.error) + app::helpText());
        return 2;
    }
    if (start.help || start.version) {
        if (say(stdout, start.help ? app::helpText() : app::versionText()))
            return 0;
        say(stderr, QStringLiteral("velmora: 不能写出%1：%2\n")
                        .arg(start.help ? QStringLiteral("用法说明") : QStringLiteral("版本"),
                             QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    // Warnings and engine errors to standard error and to the log file.
    app::log::start();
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
