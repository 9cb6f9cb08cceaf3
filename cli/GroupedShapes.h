#pragma once
// The text of shapes inside groups, which the add-in's count leaves out
// (--grouped-shapes): measured apart by the add-in's own rule for shape text.
#include "cli/Mode.h"
#include "host/embedded/Model.h"

namespace cli {

struct ShapeTextFigures {
    double words = 0, charactersNoSpaces = 0, charactersWithSpaces = 0;
};

// Text boxes, AutoShapes and SmartArt inside groups, groups within groups
// included, on the sheets the mode counts: every worksheet, or the active one.
ShapeTextFigures countGroupedShapes(const host::embedded::WorkbookModel& book, Mode mode);

} // namespace cli
