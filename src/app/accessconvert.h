#pragma once

#include <QString>

namespace app {

// Run at start-up before the database file is opened: when the file is the old
// system's Access file, asks whether to convert it now; on OK the old file is
// renamed to "<name>-access.mdb" (kept as it is) and converted into a new file
// under the old name, with a progress window. Returns an empty text when the
// file can be opened now (no Access file, or converted); otherwise why it
// cannot, which the user has been told already (the old file is then where and
// as it was).
QString convertAccessFile(const QString& path);

} // namespace app
