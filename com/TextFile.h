#pragma once
// readTextFile: a whole file as text, one character per byte in the system
// code page (the Ribbon XML is plain ASCII).
#include <string>

namespace lexitally::com {

// A file that isn't there gives an empty string; other read failures throw.
std::wstring readTextFile(const std::wstring& fileName);

} // namespace lexitally::com
