#include "app/accessconvert.h"

#include "core/schema.h"
#include "db/dialect.h"
#include "db/postgres.h"
#include "files/access.h"
#include "files/accessimport.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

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

// What a salvaging import left out, for a message box: the report's first
// lines and where the whole report is.
QString salvagedText(const files::access::Summary& s) {
    if (s.whole())
        return QStringLiteral("旧文件中的每一行都读出并转入了。\n\n");
    QStringList lines = s.report().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype all = lines.size();
    if (all > kProblemsShown) {
        lines = lines.mid(0, kProblemsShown);
        lines << QStringLiteral("  ……另有 %1 行").arg(all - kProblemsShown);
    }
    return QStringLiteral("能读出的行都已转入，以下没有转入，请对照补录%1：\n")
               .arg(s.reportFile.isEmpty()
                        ? QString()
                        : QStringLiteral("（完整的报告在 %1）").arg(QDir::toNativeSeparators(s.reportFile))) +
           lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

} // namespace

namespace {

// A database file of this system: the engine's header and this system's mark.
bool usableDatabase(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(72);
    if (head.size() < 72 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData()) + 68;
    const quint32 id = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
    return static_cast<qint32>(id) == core::schema::applicationId();
}

// Converts `old` into a complete new file under a temporary name beside
// `path`, with the progress window; on a refusal offers "尽量转换". Returns the
// temporary file and what came over, or nothing when the user was told why not.
struct Converted {
    QString file;
    QString summary;
};
std::optional<Converted> convertBeside(const QString& old, const QString& path, const QString& shownName,
                                       const QString& failed) {
    const QString made = path + QStringLiteral(".converted");
    // A file an earlier, cut-off conversion completed but did not put in place.
    QFile::remove(made);
    try {
        return Converted{made, importShowingProgress(old, made, shownName)};
    } catch (const files::access::Cancelled& e) {
        ui::prompter().message(failed.arg(e.text()));
        return std::nullopt;
    } catch (const db::Error& e) {
        if (!salvageHelps(e)) {
            ui::prompter().message(failed.arg(whyNotImported(e)));
            return std::nullopt;
        }
        if (!ui::prompter().offer(failed.arg(whyNotImported(e)) + salvageHint(), salvageButton()))
            return std::nullopt;
    }
    QFile::remove(made);
    try {
        return Converted{made, importShowingProgress(old, made, shownName, true, path)};
    } catch (const db::Error& e) {
        ui::prompter().message(failed.arg(whyNotImported(e)));
        return std::nullopt;
    }
}

} // namespace

QString salvageButton() { return QStringLiteral("尽量转换"); }

bool salvageHelps(const db::Error& e) {
    if (const auto* stopped = dynamic_cast<const files::access::ReaderStopped*>(&e))
        return !stopped->table().isEmpty(); // the table list itself: nothing to read
    const auto* refused = dynamic_cast<const files::access::Refused*>(&e);
    if (!refused)
        return false;
    // A missing table or column, or one of another type, is the layout of another program's file.
    for (const files::access::Problem& p : refused->problems())
        if (!p.row.isEmpty() || (p.column.isEmpty() && p.why.startsWith(QStringLiteral("旧文件的表定义记有"))))
            return true;
    return false;
}

QString salvageHint() {
    return QStringLiteral("\n\n按“%1”可以把能读出的行转换过来，没有读出的行列在转换报告中，以便补录。")
        .arg(salvageButton());
}

QString convertAccessFile(const QString& path) {
    if (!db::dialectOf(path).isFile())
        return {};
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString kept = info.dir().filePath(info.completeBaseName() + QStringLiteral("-access.") + info.suffix());
    const QString keptName = QFileInfo(kept).fileName();
    const QString notConverted =
        QStringLiteral("%1 是旧系统的 Access 数据库文件，需要先转换：%2").arg(name, commandFor(name));
    const QString later = QStringLiteral("\n以后也可以在命令行中转换：\n%1").arg(commandFor(name));

    if (!files::access::isAccessFile(path)) {
        // The old file kept and no database in its place: a conversion was cut off.
        if (!files::access::isAccessFile(kept) || usableDatabase(path))
            return {};
        const QString again = QStringLiteral("velmora-newdb --import-access %1 %2").arg(keptName, name);
        const bool there = info.exists();
        if (!ui::prompter().confirm(
                QStringLiteral("上次把旧系统的 Access 文件转换为 %1 时没有完成：%2。\n旧文件保留为 %3，内容没有改动。\n"
                               "现在重新把 %3 转换为 %1 吗？")
                    .arg(name,
                         there ? QStringLiteral("%1 不是可用的数据库").arg(name)
                               : QStringLiteral("%1 不存在").arg(name),
                         keptName))) {
            const QString text = QStringLiteral("没有转换，旧文件仍是 %1。以后也可以在命令行中转换：\n%2")
                                     .arg(QDir::toNativeSeparators(kept), again);
            ui::prompter().message(text);
            return text;
        }
        const QString failed = QStringLiteral("转换没有完成，%1 没有改动：\n%2").arg(keptName);
        const std::optional<Converted> made = convertBeside(kept, path, keptName, failed);
        if (!made)
            return QStringLiteral("没有转换，旧文件仍是 %1：%2").arg(QDir::toNativeSeparators(kept), again);
        // What lies under the name is no database of this system: kept aside, not thrown away.
        const QString aside = path + QStringLiteral(".unusable");
        if ((there && !QFile::exists(aside) && !QFile::rename(path, aside)) || !QFile::rename(made->file, path)) {
            const QString text =
                QStringLiteral("不能把转换成的 %1 改名为 %2，请检查文件夹能否写入。").arg(made->file, name);
            ui::prompter().message(text);
            return text;
        }
        ui::prompter().message(
            QStringLiteral("已把 %1 转换为新的数据库 %2。\n旧文件保留为 %1，内容没有改动。%3\n\n")
                .arg(keptName, name,
                     there ? QStringLiteral("\n原来的 %1 改名为 %2 保留。").arg(name, QFileInfo(aside).fileName())
                           : QString()) +
            made->summary);
        return {};
    }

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
    // The new file is made complete first; only then does the old file step
    // aside and the new one take its name. Stopped at any moment, the old file
    // is under its name, or under its kept name with the whole new file in place.
    const std::optional<Converted> made =
        convertBeside(path, path, name, QStringLiteral("转换没有完成，%1 保持原样：\n%2\n").arg(name) + later);
    if (!made)
        return notConverted;
    if (!QFile::rename(path, kept)) {
        QFile::remove(made->file);
        ui::prompter().message(
            QStringLiteral("不能把 %1 改名为 %2（文件夹不能写入？），没有转换，%1 保持原样。").arg(name, keptName) +
            later);
        return notConverted;
    }
    if (!QFile::rename(made->file, path)) {
        ui::prompter().message(
            QStringLiteral("转换没有完成：不能把转换成的 %1 改名为 %2。\n旧文件现在是 %3，请把它改回 %2。")
                .arg(made->file, name, QDir::toNativeSeparators(kept)));
        return notConverted;
    }
    ui::prompter().message(
        QStringLiteral("已把 %1 转换为新的数据库。\n旧文件保留为 %2，内容没有改动。\n\n").arg(name, keptName) +
        made->summary);
    return {};
}

QString importShowingProgress(const QString& accessFile, const QString& target, const QString& shownName, bool salvage,
                              const QString& finalName) {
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
        // The total is the file's own counts' guess, which a damaged file may make anything.
        const qint64 most = std::numeric_limits<int>::max();
        dialog->setMaximum(static_cast<int>(std::clamp<qint64>(total, 0, most)));
        dialog->setValue(
            static_cast<int>(std::clamp<qint64>(done, 0, most))); // a modal progress dialog takes the clicks here
        return !dialog->wasCanceled();
    };
    progress.table = [&](const files::access::TableCount& t) {
        dialog->setLabelText(QStringLiteral("正在转换 %1，请稍候……\n已写入%2 %3 条")
                                 .arg(shownName, files::access::tableCaption(t.table))
                                 .arg(t.rows));
    };
    files::access::Options options;
    options.salvage = salvage;
    options.finalName = finalName;
    const files::access::Summary s = files::access::importAccess(accessFile, target, progress, options);
    if (!salvage)
        return summaryOf(s);
    return salvagedText(s) + summaryOf(s);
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
