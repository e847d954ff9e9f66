#include "ui/guard.h"

#include "data/tablewriter.h"

#include <QDebug>

namespace ui {

QString logLine(const db::DbError& e) {
    QString line = QStringLiteral("database error: ") + e.text();
    if (e.engineText().isEmpty())
        line += QStringLiteral(" (the database engine gave no message; the text is the program's own)");
    else
        line += QStringLiteral(" engine: ") + e.engineText();
    if (!e.statement().isEmpty())
        line += QStringLiteral(" in: ") + e.statement();
    // One line, whatever the texts hold.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

void reportError(const std::exception& e) {
    // Another desk was first: nothing went wrong here, the user is told as a plain message.
    if (auto* stale = dynamic_cast<const data::StaleRow*>(&e)) {
        prompter().message(stale->text());
        return;
    }
    QString text;
    if (auto* de = dynamic_cast<const db::DbError*>(&e)) {
        text = de->text();
        qWarning().noquote() << logLine(*de);
    } else if (auto* ve = dynamic_cast<const db::Error*>(&e)) {
        text = ve->text();
    } else {
        text = QString::fromUtf8(e.what());
    }
    prompter().stop(text);
}

} // namespace ui
