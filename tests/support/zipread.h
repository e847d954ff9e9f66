#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The content of one member of a zip file (stored or deflated); empty when
// the member is missing or the file is no zip.
QByteArray readZipMember(const QString& zipFile, const QString& member);

// The cells of the first sheet of a workbook, by reference ("D1"), as text.
QMap<QString, QString> sheetCells(const QString& file);
