#include "app/copies.h"

#include "db/filecopy.h"
#include "files/copies.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include <memory>

namespace app {

namespace {

using files::copies::Phase;

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A copy's progress: a modal window that shows once the copy has run for a
// moment (a small file is done before), with a stop button where one may stop.
class CopyProgress {
public:
    CopyProgress(QWidget* parent, QString copyingText, bool stoppable, int afterMs)
        : parent_(parent), copyingText_(std::move(copyingText)), stoppable_(stoppable), afterMs_(afterMs) {
        clock_.start();
    }

    bool operator()(Phase phase, qint64 done, qint64 total) {
        if (!dialog_ && clock_.elapsed() < afterMs_)
            return true;
        if (!dialog_) {
            dialog_ = std::make_unique<QProgressDialog>(copyingText_, stoppable_ ? QStringLiteral("取消") : QString(),
                                                        0, kSteps, parent_);
            dialog_->setObjectName(QStringLiteral("dlgBackupProgress"));
            dialog_->setWindowTitle(ui::appTitle());
            dialog_->setWindowModality(Qt::ApplicationModal);
            if (!stoppable_)
                dialog_->setCancelButton(nullptr);
            dialog_->setMinimumDuration(0);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->show();
        }
        if (phase == Phase::Checking && dialog_->maximum() != 0) {
            dialog_->setLabelText(QStringLiteral("正在检查备份，请稍候……"));
            dialog_->setRange(0, 0); // how long a check takes is not known beforehand
        } else if (phase == Phase::Copying && total > 0) {
            dialog_->setValue(static_cast<int>(done * kSteps / total));
        }
        // A check calls very often: the screens are repainted (and the stop
        // button answered) now and then.
        if (!repainted_.isValid() || repainted_.elapsed() >= 50) {
            QApplication::processEvents();
            repainted_.start();
        }
        return !dialog_->wasCanceled();
    }

    void close() { dialog_.reset(); }

private:
    static constexpr int kSteps = 1000;
    QWidget* parent_;
    QString copyingText_;
    bool stoppable_;
    int afterMs_;
    QElapsedTimer clock_;
    QElapsedTimer repainted_;
    std::unique_ptr<QProgressDialog> dialog_;
};

// The name offered for a copy on demand: the day's name, or, when the day's
// copy is there already, one with the time, so that it is not offered for replacing.
QString offeredName(const QString& database, const QString& folder) {
    const QDate today = QDate::currentDate();
    const QString daily = files::copies::dailyName(database, today);
    if (!QFileInfo::exists(QDir(folder).filePath(daily)))
        return daily;
    const QFileInfo f(database);
    return f.completeBaseName() + QLatin1Char('-') +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           (f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix());
}

qint64 rowsOf(const files::copies::Report& r, const QString& table) {
    for (const auto& [name, rows] : r.rows)
        if (name == table)
            return rows;
    return 0;
}

} // namespace

void dailyCopy(db::Connection& conn, const QDate& today, int progressAfterMs) {
    const QString file = db::databaseFile(conn);
    if (!conn.isOpen() || file.isEmpty())
        return;
    CopyProgress progress(nullptr, QStringLiteral("正在做今天的自动备份，请稍候……"), false, progressAfterMs);
    try {
        files::copies::daily(file, today, files::copies::kDailyCopiesKept, std::ref(progress));
    } catch (const db::DbError& e) {
        progress.close();
        qWarning().noquote() << "daily copy of" << file << "failed:" << e.text() << "engine:" << e.engineText();
        ui::prompter().message(QStringLiteral("今天的自动备份没有完成：%1\n程序照常运行。").arg(e.text()));
    }
}

namespace {

// The file a copy goes to, chosen in a file dialog; empty when none was. The
// dialog is gone before the copy begins: its file system model goes on
// reading folders in the background, which the copy's progress window would
// otherwise let run (and, for root, block on a file of /proc).
QString askWhere(QWidget* parent, const QString& file, const QString& folder) {
    const QFileInfo database(file);
    QFileDialog dialog(parent, QStringLiteral("备份数据库"));
    dialog.setObjectName(QStringLiteral("dlgBackupFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("数据库文件 (*.%1)").arg(database.suffix()), QStringLiteral("所有文件 (*)")});
    dialog.setDefaultSuffix(database.suffix());
    dialog.setDirectory(QFileInfo::exists(folder) ? folder : database.absolutePath());
    dialog.selectFile(offeredName(file, folder));
    if (ui::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void backupOnDemand(db::Connection& conn, QWidget* parent, int progressAfterMs) {
    const QString file = db::databaseFile(conn);
    if (file.isEmpty()) {
        ui::prompter().message(files::copies::serverRefusal(false));
        return;
    }
    const QString folder = files::copies::backupFolder(file);
    QDir().mkpath(folder); // when it cannot be made, the dialog opens in the database's folder
    const QString target = askWhere(parent, file, folder);
    if (target.isEmpty())
        return;

    CopyProgress progress(parent, QStringLiteral("正在备份数据库，请稍候……"), true, progressAfterMs);
    std::optional<files::copies::Report> r;
    try {
        // The dialog asked before a file was chosen to be replaced.
        r = files::copies::backup(file, target, {true, QFileInfo::exists(target), std::ref(progress)});
    } catch (const db::DbError& e) {
        progress.close();
        throw db::DbError(QStringLiteral("数据库没有备份：%1").arg(e.text()), e.statement(), e.kind(), e.engineText());
    }
    progress.close();
    if (!r)
        return; // stopped: nothing was written
    ui::prompter().message(QStringLiteral("数据库已备份到 %1\n共 %2 件货物，备份已检查无误。")
                               .arg(native(r->to))
                               .arg(rowsOf(*r, QStringLiteral("hwgl"))));
}

Opener backupCommand(db::Connection& conn) {
    return [&conn](QWidget* parent) { backupOnDemand(conn, parent); };
}

} // namespace app
