// Where an export is written and what shows it: the program that opens an
// .xlsx file on this desktop, and the documents folder.
#pragma once

#include <QString>

#include <functional>

namespace exporting {

// The desktop around an export; tests replace its members.
struct Desktop {
    // Whether some application can show an .xlsx file; asked when the file is written.
    std::function<bool()> canOpen;
    // Shows the finished file; false when the desktop refused.
    std::function<bool(const QString& file)> open;
    // The folder exports are written into, and kept in when nothing shows them.
    std::function<QString()> folder;
};

// xdg-open with a registered .xlsx handler, QDesktopServices, the documents
// folder (else the home folder; the temporary folder only when neither can be written).
Desktop systemDesktop();
// The desktop exportToSpreadsheet uses (initially systemDesktop()).
Desktop& desktop();

} // namespace exporting
