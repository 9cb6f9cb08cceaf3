#pragma once
// readTextFile: a whole file as text, one character per byte in the system
// code page (the Ribbon XML is plain ASCII).
#include <string>

namespace lexitally::com {

// A file that can't be opened or read throws HResultError with the reason;
// an empty file is the empty text.
std::wstring readTextFile(const std::wstring& fileName);

} // namespace lexitally::com
