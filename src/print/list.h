#pragma once

#include "print/job.h"

#include <QString>

class QTableView;
class QWidget;

namespace print {

// A list as its grid shows it: the title, the columns in their order and
// proportions (hidden ones left out), every row with long texts wrapped, the
// header on every page; A4 across when the columns are wide.
Job listJob(const QTableView& grid, const QString& title);

// What the windows' "打印列表 &l" does.
void printList(const QTableView& grid, const QString& title, QWidget* parent);

} // namespace print
