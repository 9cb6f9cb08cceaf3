#include "cli/GroupedShapes.h"

#include "addin/counting/Formulas.h"

namespace cli {

namespace {

using host::embedded::ShapeModel;

void addText(ShapeTextFigures& f, const std::u16string& text) {
    f.words += addin::wordsOf(text);
    f.charactersNoSpaces += addin::charsNoSpacesOf(text);
    f.charactersWithSpaces += addin::charsWithSpacesOf(text);
}

// inGroup: the shape lies inside a group, where the add-in does not look.
void addShape(ShapeTextFigures& f, const ShapeModel& shape, bool inGroup) {
    if (shape.type == 6) {
        for (const auto& item : shape.items)
            addShape(f, item, true);
        return;
    }
    if (!inGroup) return;
    if ((shape.type == 1 || shape.type == 17) && shape.hasText) addText(f, shape.text);
    if (shape.type == 24) {
        for (const auto& item : shape.items)
            addText(f, item.text);
    }
}

} // namespace

ShapeTextFigures countGroupedShapes(const host::embedded::WorkbookModel& book, Mode mode) {
    ShapeTextFigures f;
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const auto& sheet = *book.sheets[i];
        if (sheet.kind != host::embedded::SheetKind::Worksheet) continue;
        if (mode != Mode::AllSheets && i != book.activeSheet) continue;
        for (const auto& shape : sheet.shapes)
            addShape(f, shape, false);
    }
    return f;
}

} // namespace cli
