#pragma once
// The add-in's three count commands, as the command line names them.

namespace cli {

enum class Mode { ActiveSheet, AllSheets, SelectedCells };

const char* modeName(Mode mode);

} // namespace cli
