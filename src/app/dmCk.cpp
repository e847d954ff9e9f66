#include "app/dmCk.h"

#include "app/accessconvert.h"
#include "app/startup.h"
#include "files/schema.h"
#include "ui/guard.h"
#include "ui/prompter.h"
#include "ui/serverwait.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

TdmCk* dmCk = nullptr;

namespace {
QString localFile(const QString& path) {
    return path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
}
// A wait for the database server longer than a second shows itself and can be stopped.
ui::ServerWait serverWait;
} // namespace

TdmCk::TdmCk(const QString& path, QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("dmCk"));
    // A write that waits for another desk's lock shows the wait cursor meanwhile.
    db::setBusyHook([](bool waiting) {
        if (waiting)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
    db::setWaitWatcher(&serverWait);
    adocnCk_ = db::closedConnection(QStringLiteral("数据+库连接失败！"));
    DataModuleCreate(path);
    dmCk = this;
}

TdmCk::~TdmCk() {
    db::setBusyHook({});
    db::setWaitWatcher(nullptr);
    if (dmCk == this)
        dmCk = nullptr;
}

void TdmCk::DataModuleCreate(const QString& path) {
    // The old system's Access file is converted first, when the user agrees.
    if (const QString notConverted = app::convertAccessFile(path); !notConverted.isEmpty()) {
        adocnCk_ = db::closedConnection(notConverted);
        return;
    }
    // No file: say where it was looked for and how to make one.
    if (const QString missing = app::missingFileText(path); !missing.isEmpty()) {
        adocnCk_ = db::closedConnection(missing);
        ui::prompter().stop(missing);
        return;
    }
    try {
        adocnCk_ = files::schema::openDatabase(path);
    } catch (const db::Error& e) {
        // Every later statement fails with the same text, so each window reports it.
        adocnCk_ = db::closedConnection(e.text());
        ui::reportError(e);
        return;
    }
    if (!adocnCk_->isOpen()) {
        ui::prompter().message(QStringLiteral("数据+库连接失败！"));
        return;
    }
    // Said once, before the first save would fail.
    if (adocnCk_->isReadOnly() && db::folderReadOnly(path))
        ui::prompter().message(QStringLiteral("数据库文件所在的文件夹 %1 不能写入，只能查看，不能保存修改")
                                   .arg(QDir::toNativeSeparators(QFileInfo(localFile(path)).absolutePath())));
    else if (adocnCk_->isReadOnly())
        ui::prompter().message(QStringLiteral("数据库文件只读，只能查看，不能保存修改"));
}
