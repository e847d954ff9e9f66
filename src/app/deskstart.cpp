/*
 * Decides what a start from the desk's menu opens and keeps the user's answer between starts.
 * plan() takes the choice that remembered() reads from two keys of an INI settings file and falls
 * back to the new-database file in the data folder. remember() writes those keys and refuses an
 * empty choice or a URI that holds a password. A URI that passes serverProblem() is therefore
 * never refused by remember() for its password.
 */
#include "app/deskstart.h"

#include "core/schema.h"
#include "db/postgres.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace app {

namespace {

// remember() writes these keys and remembered() reads them, so both must keep the same spelling.
const QString kKind = QStringLiteral("database/kind");
const QString kWhere = QStringLiteral("database/where");

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

} // namespace

// A relative path is resolved against the working folder and then cleaned: with /home/u as the
// working folder, "data/../ck.mdb" is kept as /home/u/ck.mdb, so the remembered path holds on a
// later start from any folder.
DeskChoice DeskChoice::file(const QString& path) {
    return {Kind::File, QDir::cleanPath(QFileInfo(path).absoluteFilePath())};
}

DeskStart::DeskStart(QString dataFolder, QString settingsFile)
    : dataFolder_(std::move(dataFolder)), settingsFile_(std::move(settingsFile)) {}

DeskStart DeskStart::forUser() {
    return DeskStart(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmora"),
                     QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/velmora/velmora.conf"));
}

QString DeskStart::newDatabase() const { return QDir(dataFolder_).filePath(core::schema::fileName()); }

QString DeskStart::makeDataFolder() const {
    // An empty text means the folder is there; mkpath also makes any missing parent folders.
    if (QFileInfo(dataFolder_).isDir() || QDir().mkpath(dataFolder_))
        return {};
    return QStringLiteral("不能建立数据文件夹 %1").arg(native(dataFolder_));
}

DeskPlan DeskStart::plan() const {
    const DeskChoice r = remembered();
    if (r.kind == DeskChoice::Kind::File) {
        // A remembered file that has gone does not fall back to the data folder's file: the first
        // start asks again, naming the missing file.
        if (QFileInfo(r.where).isFile())
            return {DeskPlan::Step::Open, r.where, QFileInfo(r.where).absolutePath(), {}};
        return {DeskPlan::Step::FirstStart,
                {},
                {},
                QStringLiteral("上次选用的数据库文件 %1 已经不在了（移走、改名或删除了？）。\n请重新选择要用的数据库。")
                    .arg(native(r.where))};
    }
    // A server is not tried here; its working folder is the data folder.
    if (r.kind == DeskChoice::Kind::Server)
        return {DeskPlan::Step::Open, r.where, dataFolder_, {}};
    if (QFileInfo::exists(newDatabase()))
        return {DeskPlan::Step::Open, newDatabase(), dataFolder_, {}};
    // A default plan is the first start with no notice.
    return {};
}

DeskChoice DeskStart::remembered() const {
    const QSettings s(settingsFile_, QSettings::IniFormat);
    const QString kind = s.value(kKind).toString();
    const QString where = s.value(kWhere).toString();
    // A setting with no place, or an unknown kind, counts as no choice, so the first start asks
    // again.
    if (where.isEmpty())
        return {};
    if (kind == QLatin1String("file"))
        return {DeskChoice::Kind::File, where};
    if (kind == QLatin1String("server"))
        return {DeskChoice::Kind::Server, where};
    return {};
}

bool DeskStart::remember(const DeskChoice& choice) const {
    if (choice.kind == DeskChoice::Kind::None ||
        (choice.kind == DeskChoice::Kind::Server && db::hasPassword(choice.where)))
        return false;
    // On a first start the settings file's folder may not exist yet.
    QDir().mkpath(QFileInfo(settingsFile_).absolutePath());
    QSettings s(settingsFile_, QSettings::IniFormat);
    s.setValue(kKind, choice.kind == DeskChoice::Kind::File ? QStringLiteral("file") : QStringLiteral("server"));
    s.setValue(kWhere, choice.where);
    // Syncing now lets status() report whether this write worked.
    s.sync();
    return s.status() == QSettings::NoError;
}

QString DeskStart::serverProblem(const QString& uri) {
    if (uri.trimmed().isEmpty())
        return QStringLiteral("请填写数据库服务器的连接 URI，例如 postgresql://desk1@server/velmora");
    if (const QString fault = db::uriFault(uri); !fault.isEmpty())
        return fault;
    if (db::hasPassword(uri))
        return QStringLiteral("连接 URI 中不能写密码：这个 URI 会被记下来，下次启动时还要用，密码不应跟它存在一起。\n"
                              "请把密码写进 ~/.pgpass 文件（每行一条：服务器:端口:数据库:用户名:密码，"
                              "文件权限设为 600），再用不带密码的 URI 连接：\n%1")
            .arg(db::withoutPassword(uri));
    return {};
}

} // namespace app
