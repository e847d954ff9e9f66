#pragma once

#include "print/job.h"
#include "units/stocktake.h"

#include <vector>

namespace stocktake {

// The count sheet of a count: a line per model with the code and name, and
// either an empty 实盘 column to write in without the books' figure (blind), or
// the books, the count and the difference filled in.
print::Job countSheetJob(const units::Count& count, const std::vector<units::CountLine>& lines, bool blind);

} // namespace stocktake
