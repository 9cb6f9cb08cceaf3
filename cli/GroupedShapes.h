#pragma once
// Shape text measured by the add-in's own rule, apart from its count: the
// share of a sheet's figures that its shapes give (--per-sheet), and the text
// of shapes inside groups, which the add-in's count leaves out
// (--grouped-shapes).
#include "cli/Mode.h"
#include "host/embedded/Model.h"

#include <memory>

namespace cli {

struct ShapeTextFigures {
    double words = 0, charactersNoSpaces = 0, charactersWithSpaces = 0;

    ShapeTextFigures& operator+=(const ShapeTextFigures& o) {
        words += o.words;
        charactersNoSpaces += o.charactersNoSpaces;
        charactersWithSpaces += o.charactersWithSpaces;
        return *this;
    }
};

// The text of one sheet's shapes that the add-in counts, or with grouped,
// that of the text boxes, AutoShapes and SmartArt inside its groups (groups
// within groups included). Nothing on a chart sheet.
ShapeTextFigures measureShapeText(const std::shared_ptr<host::embedded::WorkbookModel>& book, size_t sheet,
                                  bool grouped);

// The text inside groups on the sheets the mode counts: every worksheet, or
// the active one.
ShapeTextFigures countGroupedShapes(const std::shared_ptr<host::embedded::WorkbookModel>& book, Mode mode);

} // namespace cli
