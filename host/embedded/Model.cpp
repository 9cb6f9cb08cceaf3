#include "host/embedded/Model.h"

namespace host::embedded {

uint32_t TextPool::add(std::u16string_view text) {
    data_.insert(data_.end(), text.begin(), text.end());
    offsets_.push_back(data_.size());
    return static_cast<uint32_t>(offsets_.size() - 2);
}

void TextPool::reserve(size_t texts, size_t units) {
    offsets_.reserve(texts + 1);
    data_.reserve(units);
}

uint64_t MeasurePool::add(const TextMeasures& m) {
    if (packs(m)) return pack(m);
    table_.push_back(m);
    return tableFlag | (table_.size() - 1);
}

void SheetModel::noteUsed(uint32_t row, uint32_t col) {
    if (!hasUsed) {
        used = Area{row, col, row, col};
        hasUsed = true;
        return;
    }
    used.row1 = std::min(used.row1, row);
    used.col1 = std::min(used.col1, col);
    used.row2 = std::max(used.row2, row);
    used.col2 = std::max(used.col2, col);
}

void SheetModel::finish() {
    auto before = [](const Cell& a, const Cell& b) { return a.row < b.row || (a.row == b.row && a.col < b.col); };
    if (!std::is_sorted(cells.begin(), cells.end(), before)) {
        std::stable_sort(cells.begin(), cells.end(), before);
    }
    // A cell written twice keeps its last value.
    size_t out = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col) {
            cells[out - 1] = cells[i];
        } else {
            cells[out++] = cells[i];
        }
    }
    cells.resize(out);
    cells.shrink_to_fit();
}

const Cell* SheetModel::find(uint32_t row, uint32_t col) const {
    auto it = detail::seek(cells.cbegin(), cells.cend(), row, col);
    if (it != cells.cend() && it->row == row && it->col == col) return &*it;
    return nullptr;
}

Variant WorkbookModel::value(const Cell& c) const {
    switch (c.kind) {
    case CellKind::Number: return Variant(c.number);
    case CellKind::Text: return Variant(std::u16string(texts.get(c.text)));
    case CellKind::Boolean: return Variant(c.boolean);
    case CellKind::Error: return Variant(static_cast<ErrorValue>(c.error));
    case CellKind::Measured: throw TextsNotKept();
    }
    return {};
}

} // namespace host::embedded
