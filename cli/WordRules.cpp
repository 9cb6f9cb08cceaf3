#include "cli/WordRules.h"

#include "host/NumberText.h"
#include "host/embedded/A1.h"

namespace cli {

namespace {

using host::embedded::Area;
using host::embedded::Cell;
using host::embedded::CellKind;
using host::embedded::SheetModel;

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Unicode's White_Space property.
bool isWhiteSpace(char32_t c) {
    return c == 0x09 || isLineBreak(c) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isHan(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3134F) || c == 0x3005 || c == 0x3007;
}

bool isKana(char32_t c) {
    return (c >= 0x3041 && c <= 0x30FF && c != 0x30FB) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0xFF66 && c <= 0xFF9F) || (c >= 0x1B000 && c <= 0x1B16F);
}

bool isEastAsian(char32_t c) {
    return isHan(c) || isKana(c) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) ||
           (c >= 0x3130 && c <= 0x318F) || (c >= 0x3001 && c <= 0x303F) || c == 0x30FB ||
           (c >= 0xFF01 && c <= 0xFF65) || (c >= 0xFFE0 && c <= 0xFFEE);
}

// East Asian punctuation ends a word and is none itself.
bool isEastAsianPunctuation(char32_t c) {
    return (c >= 0x3001 && c <= 0x303F && c != 0x3005 && c != 0x3007) || c == 0x30FB || (c >= 0xFF01 && c <= 0xFF0F) ||
           (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65);
}

// What the add-in's formulas measure of a cell: its value's text.
std::u16string cellText(const host::embedded::WorkbookModel& book, const Cell& cell) {
    switch (cell.kind) {
    case CellKind::Number: return host::numberText(cell.number);
    case CellKind::Text: return std::u16string(book.texts.get(cell.text));
    case CellKind::Boolean: return cell.boolean ? u"TRUE" : u"FALSE";
    default: return {}; // errors count as empty
    }
}

void addShapes(WordRuleFigures& figures, const SheetModel& sheet) {
    // The shapes the add-in reads: text boxes and AutoShapes, and the items
    // of SmartArt; not those inside groups.
    for (const auto& shape : sheet.shapes) {
        if ((shape.type == 1 || shape.type == 17) && shape.hasText) addText(figures, shape.text);
        if (shape.type == 24) {
            for (const auto& item : shape.items)
                addText(figures, item.text);
        }
    }
}

void addAreas(WordRuleFigures& figures, const host::embedded::WorkbookModel& book, const SheetModel& sheet,
              const std::vector<Area>& areas) {
    for (size_t i = 0; i < areas.size(); ++i) {
        sheet.forEachCell(areas[i], [&](const Cell& cell) {
            // A cell that several areas share counts once, as in the add-in.
            for (size_t k = 0; k < i; ++k)
                if (areas[k].contains(cell.row, cell.col)) return;
            addText(figures, cellText(book, cell));
        });
    }
}

} // namespace

void addText(WordRuleFigures& figures, std::u16string_view text) {
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (!isLineBreak(c)) figures.charactersWithSpaces += 1;
        if (isWhiteSpace(c)) {
            inWord = false;
            continue;
        }
        figures.charactersNoSpaces += 1;
        if (isEastAsian(c)) figures.eastAsianCharacters += 1;
        if (isHan(c) || isKana(c)) {
            figures.words += 1;
            inWord = false;
        } else if (isEastAsianPunctuation(c)) {
            inWord = false;
        } else if (!inWord) {
            figures.words += 1;
            inWord = true;
        }
    }
}

WordRuleFigures countByWordRules(const host::embedded::WorkbookModel& book, Mode mode, bool includeShapes) {
    WordRuleFigures figures;
    auto countSheet = [&](const SheetModel& sheet, const std::vector<Area>& areas) {
        if (sheet.kind != host::embedded::SheetKind::Worksheet) return;
        addAreas(figures, book, sheet, areas);
        if (includeShapes) addShapes(figures, sheet);
    };
    if (mode == Mode::AllSheets) {
        for (const auto& sheet : book.sheets)
            countSheet(*sheet, {sheet->usedRange()});
    } else if (book.activeSheet < book.sheets.size()) {
        const SheetModel& sheet = *book.sheets[book.activeSheet];
        std::vector<Area> areas{sheet.usedRange()};
        if (mode == Mode::SelectedCells) {
            areas.clear();
            for (const Area& a : sheet.selection.empty() ? std::vector<Area>{Area{}} : sheet.selection) {
                if (auto common = host::embedded::intersect(a, sheet.usedRange())) areas.push_back(*common);
            }
        }
        countSheet(sheet, areas);
    }
    return figures;
}

} // namespace cli
