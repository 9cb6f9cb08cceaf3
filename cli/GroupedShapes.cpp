#include "cli/GroupedShapes.h"

#include "addin/AddinState.h"
#include "addin/counting/ShapeText.h"
#include "host/embedded/EmbeddedExcel.h"

namespace cli {

ShapeTextFigures measureShapeText(const std::shared_ptr<host::embedded::WorkbookModel>& book, size_t sheet,
                                  bool grouped) {
    addin::Statistics stats;
    auto ws = host::embedded::worksheetOf(book, book->sheets[sheet]);
    addin::forEachShapeText(*ws, grouped, [&](const addin::ShapeText& text) {
        if (text.inGroup == grouped) addin::addShapeText(stats, text);
    });
    return {stats.totalWords, stats.totalChars, stats.totalCharsSpaces};
}

ShapeTextFigures countGroupedShapes(const std::shared_ptr<host::embedded::WorkbookModel>& book, Mode mode) {
    ShapeTextFigures f;
    for (size_t i = 0; i < book->sheets.size(); ++i) {
        if (countsSheet(mode, i, book->activeSheet)) f += measureShapeText(book, i, true);
    }
    return f;
}

} // namespace cli
