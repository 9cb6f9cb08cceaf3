#pragma once
// The add-in's three count commands, as the command line names them.

#include <cstddef>

namespace cli {

enum class Mode { ActiveSheet, AllSheets, SelectedCells };

const char* modeName(Mode mode);

// Whether the mode counts a sheet of the book: every one, or the active one.
inline bool countsSheet(Mode mode, size_t sheet, size_t activeSheet) {
    return mode == Mode::AllSheets || sheet == activeSheet;
}

} // namespace cli
