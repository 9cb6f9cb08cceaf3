#include "cli/Comments.h"

#include "addin/counting/Formulas.h"
#include "host/Text.h"

#include <algorithm>

namespace cli {

namespace {

using host::embedded::Area;
using host::embedded::SheetModel;

void addSheet(CommentFigures& f, const SheetModel& sheet, const std::vector<Area>* areas, bool wordRules) {
    if (!sheet.commentsError.empty()) {
        f.unreadSheets += 1;
        f.unread.emplace_back(host::utf8(sheet.name), sheet.commentsError);
    }
    for (const auto& c : sheet.comments) {
        // Once, however many of the selected areas hold its cell.
        auto holds = [&](const Area& a) { return a.contains(c.row, c.col); };
        if (areas && std::none_of(areas->begin(), areas->end(), holds)) continue;
        (c.threaded ? f.threadedComments : f.notes) += 1;
        f.words += addin::wordsOf(c.text);
        f.charactersNoSpaces += addin::charsNoSpacesOf(c.text);
        f.charactersWithSpaces += addin::charsWithSpacesOf(c.text);
        if (wordRules) addText(f.wordRules, c.text);
    }
}

} // namespace

CommentFigures countComments(const host::embedded::WorkbookModel& book, Mode mode, bool wordRules) {
    CommentFigures f;
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const auto& sheet = *book.sheets[i];
        if (sheet.kind != host::embedded::SheetKind::Worksheet) continue;
        if (!countsSheet(mode, i, book.activeSheet)) continue;
        // No saved selection is A1.
        std::vector<Area> selection = sheet.selection.empty() ? std::vector<Area>{Area{}} : sheet.selection;
        addSheet(f, sheet, mode == Mode::SelectedCells ? &selection : nullptr, wordRules);
    }
    return f;
}

} // namespace cli
