#pragma once
// The program's command line as the removal program takes it.
#include <string>
#include <string_view>

namespace remover {

// What follows the program's name in the process's whole command line, as
// Windows hands it to WinMain: the name (in quotes or up to the first
// blank) and the blanks after it are skipped; the rest is kept exactly,
// quotes and trailing blanks included.
std::u16string argumentsOf(std::u16string_view commandLine);

} // namespace remover
