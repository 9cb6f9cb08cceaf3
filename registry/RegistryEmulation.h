#pragma once
// Controls of the emulated registry used where Windows is absent.
#include <filesystem>

namespace registry::emulation {

// Keeps the emulated registry in a file: read at its first use, written
// after every change. Without this the registry lives only in the process,
// which is what tests want; an empty path goes back to that.
void useBackingFile(const std::filesystem::path& file);

// $XDG_CONFIG_HOME/lexitally/registry, or ~/.config/lexitally/registry.
std::filesystem::path defaultBackingFile();

// Forgets the tree and every open key; a backing file, if any, is read again
// at the next use.
void reset();

} // namespace registry::emulation
