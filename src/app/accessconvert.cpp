#include "app/accessconvert.h"

#include "db/postgres.h"
#include "files/access.h"
#include "files/accessimport.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStringList>

#include <memory>

namespace app {

namespace {

// Problems listed in the message; the command lists them all.
constexpr int kProblemsShown = 15;

QString commandFor(const QString& name) {
    return QStringLiteral("velmora-newdb --import-access %1 新文件.mdb").arg(name);
}

QString summaryOf(const files::access::Summary& s) {
    QStringList counts;
    QStringList merged;
    for (const files::access::TableCount& t : s.tables) {
        counts << QStringLiteral("%1 %2 条").arg(files::access::tableCaption(t.table)).arg(t.rows);
        if (t.merged)
            merged << QStringLiteral("%1中有 %2 行与前面的行完全相同，已合并")
                          .arg(files::access::tableCaption(t.table))
                          .arg(t.merged);
    }
    QString text = counts.join(QStringLiteral("，")) + QStringLiteral("。");
    if (!merged.isEmpty())
        text += QLatin1Char('\n') + merged.join(QStringLiteral("；")) + QStringLiteral("。");
    if (!s.otherTables.isEmpty())
        text += QStringLiteral("\n旧文件中的数据表 %1 不属于本系统，没有转入。")
                    .arg(s.otherTables.join(QStringLiteral("、")));
    return text;
}

} // namespace

QString convertAccessFile(const QString& path) {
    if (db::isServerUri(path) || !files::access::isAccessFile(path))
        return {};
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString kept = info.dir().filePath(info.completeBaseName() + QStringLiteral("-access.") + info.suffix());
    const QString keptName = QFileInfo(kept).fileName();
    const QString notConverted =
        QStringLiteral("%1 是旧系统的 Access 数据库文件，需要先转换：%2").arg(name, commandFor(name));
    const QString later = QStringLiteral("\n以后也可以在命令行中转换：\n%1").arg(commandFor(name));

    if (!ui::prompter().confirm(QStringLiteral("%1 是旧系统的 Access 数据库文件。\n现在把它转换为新的数据库吗？\n"
                                               "旧文件将改名为 %2 保留，内容不会改动。")
                                    .arg(name, keptName))) {
        ui::prompter().message(QStringLiteral("没有转换，%1 保持原样。").arg(name) + later);
        return notConverted;
    }
    if (QFile::exists(kept)) {
        ui::prompter().message(QStringLiteral("不能转换：%1 已经存在，不会覆盖。%2 保持原样。").arg(keptName, name) +
                               later);
        return notConverted;
    }
    if (!QFile::rename(path, kept)) {
        ui::prompter().message(
            QStringLiteral("不能把 %1 改名为 %2（文件夹不能写入？），没有转换，%1 保持原样。").arg(name, keptName) +
            later);
        return notConverted;
    }

    try {
        const QString summary = importShowingProgress(kept, path, name);
        ui::prompter().message(
            QStringLiteral("已把 %1 转换为新的数据库。\n旧文件保留为 %2，内容没有改动。\n\n").arg(name, keptName) +
            summary);
        return {};
    } catch (const db::Error& e) {
        // The import leaves no new file behind; the old one goes back to its name.
        if (QFile::exists(path) || !QFile::rename(kept, path)) {
            ui::prompter().message(QStringLiteral("转换没有完成：\n%1\n\n旧文件现在是 %2，请把它改回 %3。")
                                       .arg(whyNotImported(e), QDir::toNativeSeparators(kept), name));
            return notConverted;
        }
        ui::prompter().message(QStringLiteral("转换没有完成，%1 保持原样：\n%2\n").arg(name, whyNotImported(e)) +
                               later);
        return notConverted;
    }
}

QString importShowingProgress(const QString& accessFile, const QString& target, const QString& shownName) {
    std::unique_ptr<QProgressDialog> dialog = std::make_unique<QProgressDialog>(
        QStringLiteral("正在转换 %1，请稍候……").arg(shownName), QStringLiteral("取消"), 0, 0);
    dialog->setObjectName(QStringLiteral("dlgAccessProgress"));
    dialog->setWindowTitle(ui::appTitle());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    files::access::Progress progress;
    progress.step = [&](qint64 done, qint64 total) {
        dialog->setMaximum(static_cast<int>(total));
        dialog->setValue(static_cast<int>(done)); // a modal progress dialog takes the clicks here
        return !dialog->wasCanceled();
    };
    progress.table = [&](const files::access::TableCount& t) {
        dialog->setLabelText(QStringLiteral("正在转换 %1，请稍候……\n已写入%2 %3 条")
                                 .arg(shownName, files::access::tableCaption(t.table))
                                 .arg(t.rows));
    };
    const files::access::Summary s = files::access::importAccess(accessFile, target, progress);
    return summaryOf(s);
}

QString whyNotImported(const db::Error& e) {
    const auto* refused = dynamic_cast<const files::access::Refused*>(&e);
    if (!refused || refused->problems().size() <= static_cast<size_t>(kProblemsShown))
        return e.text();
    QStringList lines = e.text().split(QLatin1Char('\n')).mid(0, kProblemsShown + 1);
    lines << QStringLiteral("  ……另有 %1 处").arg(refused->problems().size() - kProblemsShown);
    return lines.join(QLatin1Char('\n'));
}

} // namespace app
