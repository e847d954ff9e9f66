#pragma once

#include "db/errors.h"

#include <QString>

namespace app {

// Run at start-up before the database file is opened: when the file is the old
// system's Access file, asks whether to convert it now; on OK it is converted
// into a complete new file under a temporary name beside it, and only then is
// the old file renamed to "<name>-access.mdb" (kept as it is) and the new file
// given the old name, with a progress window. A refusal offers "尽量转换".
// When "<name>-access.mdb" is there and no usable database under the name (a
// conversion that was cut off), says so and offers that conversion again.
// Returns an empty text when the file can be opened now (no Access file, or
// converted); otherwise why it cannot, which the user has been told already
// (the old file is then where and as it was).
QString convertAccessFile(const QString& path);

// The second button of a refused conversion, and the sentence that explains it.
QString salvageButton();
QString salvageHint();
// True when salvaging may bring over what the refusal `e` would not: a
// damaged file, not another program's layout.
bool salvageHelps(const db::Error& e);

// Brings the old Access file over into the new database `target`, with the
// progress window whose "取消" stops it; the old file is only read. Returns
// what came over, as the user is told it ("货物 2000 条，……。"); throws
// db::Error when nothing did (no new file is then left). `shownName` names the
// old file in the progress window. Salvaging, what was left out comes first,
// and the report is named after `finalName` when the target is a temporary file.
QString importShowingProgress(const QString& accessFile, const QString& target, const QString& shownName,
                              bool salvage = false, const QString& finalName = {});

// Why an import did not come over, for a message box: a long list of problems
// is cut short (the command line lists them all).
QString whyNotImported(const db::Error& e);

} // namespace app
