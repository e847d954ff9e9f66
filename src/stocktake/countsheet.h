#pragma once

#include "print/job.h"
#include "units/stocktake.h"

#include <vector>

namespace stocktake {

// The count sheet of a count: a line per model with the code and name, and
// either an empty 实盘 column to write in without the books' figure (blind), or
// the books, the count and the difference filled in.
print::Job countSheetJob(const units::Count& count, const std::vector<units::CountLine>& lines, bool blind);

// Shelf labels of the count's models, 40 × 30 mm each, as many to an A4 sheet
// as fit: the model's code as a Code 128 bar code a scanner counts from, the
// code written under it and the model's name.
print::Job shelfLabelsJob(const std::vector<units::CountLine>& lines);

} // namespace stocktake
