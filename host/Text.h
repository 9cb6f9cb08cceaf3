#pragma once
// Excel works in UTF-16: every text the add-in exchanges with it is a
// std::u16string, and lengths are counted in UTF-16 units.
#include <string>
#include <string_view>

namespace host {

std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view text);

// How many leading bytes of a UTF-8 text end on a whole character: what a
// writer that converts as it goes can send now, the rest waiting for the
// bytes that complete it.
size_t wholeUtf8Prefix(std::string_view utf8);

// Plain ASCII case folding, enough for Excel names (sheet names, function names).
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

} // namespace host
