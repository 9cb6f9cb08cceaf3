#pragma once
// Excel works in UTF-16: every text the add-in exchanges with it is a
// std::u16string, and lengths are counted in UTF-16 units.
#include <string>
#include <string_view>

namespace host {

std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view text);

// The length of the whole UTF-8 character at the start of a text, 1 to 4
// bytes; 0 where none starts there: a byte that leads no sequence, one cut
// short, an overlong form, a surrogate or a code point beyond U+10FFFF.
size_t utf8SequenceLength(std::string_view utf8);

// How many leading bytes of a UTF-8 text end on a whole character: what a
// writer that converts as it goes can send now, the rest waiting for the
// bytes that complete it.
size_t wholeUtf8Prefix(std::string_view utf8);

// Plain ASCII case folding, enough for Excel names (sheet names, function names).
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

} // namespace host
