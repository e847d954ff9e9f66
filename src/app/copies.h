#pragma once

#include "app/openers.h"
#include "db/connection.h"

#include <QDate>

class QWidget;

// The program's copies of its database file: the daily one and the one on demand.
namespace app {

// At the first start of a day, before the login: the day's copy of the
// database file into the backup folder beside it, the oldest daily copies
// beyond thirty removed. A large file shows its progress after a moment. A copy
// that cannot be made is said in one plain message, and the program goes on.
// A database on a server is copied with the server's own tools: nothing here.
void dailyCopy(db::Connection& conn, const QDate& today = QDate::currentDate(), int progressAfterMs = 500);

// 代码维护 › "备份数据库...": asks where to write a copy (the backup folder and
// the day's name offered), makes and checks it, with a progress window that
// can stop it once it runs for a moment, and says where the copy is.
void backupOnDemand(db::Connection& conn, QWidget* parent, int progressAfterMs = 500);
Opener backupCommand(db::Connection& conn);

} // namespace app
