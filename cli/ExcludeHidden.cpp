#include "cli/ExcludeHidden.h"

namespace cli {

namespace {

using host::embedded::Cell;
using host::embedded::SheetModel;

bool before(const Cell& a, const Cell& b) { return a.row < b.row || (a.row == b.row && a.col < b.col); }

} // namespace

HiddenContentMask::HiddenContentMask(host::embedded::WorkbookModel& book, Mode mode) : book_(book) {
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        if (!countsSheet(mode, i, book.activeSheet)) continue;
        SheetModel& sheet = *book.sheets[i];
        Taken t{&sheet, {}, {}};
        if (sheet.visible != -1) {
            t.cells.swap(sheet.cells);
            t.shapes.swap(sheet.shapes);
        } else if (!sheet.hiddenRows.empty() || !sheet.hiddenCols.empty()) {
            // The cells shown close up in place; the capacity stays for
            // their return.
            size_t kept = 0;
            for (const Cell& c : sheet.cells) {
                if (sheet.hiddenRows.contains(c.row) || sheet.hiddenCols.contains(c.col)) {
                    t.cells.push_back(c);
                } else {
                    sheet.cells[kept++] = c;
                }
            }
            sheet.cells.resize(kept);
        }
        if (!t.cells.empty() || !t.shapes.empty()) taken_.push_back(std::move(t));
    }
    // Results the book keeps for its cells as read do not hold for these.
    if (!taken_.empty()) book.evaluations.clear();
}

HiddenContentMask::~HiddenContentMask() {
    if (!taken_.empty()) book_.evaluations.clear();
    for (auto& t : taken_) {
        std::vector<Cell>& cells = t.sheet->cells;
        if (!t.shapes.empty()) t.sheet->shapes.swap(t.shapes);
        if (cells.empty()) {
            cells.swap(t.cells);
            continue;
        }
        // Both runs are in order: merged from the back, in place.
        size_t shown = cells.size(), hidden = t.cells.size();
        cells.resize(shown + hidden);
        for (size_t to = shown + hidden; hidden > 0;) {
            if (shown > 0 && before(t.cells[hidden - 1], cells[shown - 1])) {
                cells[--to] = cells[--shown];
            } else {
                cells[--to] = t.cells[--hidden];
            }
        }
    }
}

} // namespace cli
