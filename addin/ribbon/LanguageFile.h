#pragma once
// The language list file "LXT2.txt": its bytes to text, its text to lines
// and fields, and the line a language code takes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace addin {

// The file's text: the first two bytes (the byte order mark) are skipped and
// the rest read as UTF-16 little-endian, units as they come. An odd last
// byte is dropped, as reading the file by characters drops it.
std::u16string decodeLanguageFile(std::string_view bytes);

// An empty text has no parts at all; otherwise n separators give n + 1
// parts, empty ones included, in order. An empty separator leaves the text
// whole.
std::vector<std::u16string> splitText(std::u16string_view text, std::u16string_view separator);

// What a language file gives for a code: each field list is absent when its
// line is missing, so the caller keeps what it had.
struct LanguageLines {
    std::optional<std::vector<std::u16string>> list;  // fields of line 0, the offered codes
    std::optional<std::vector<std::u16string>> table; // fields of the code's line, else of line 1
    bool found = false;                               // the code has a line of its own
};

// Lines are split at CR LF. Line 0 is never a language line; the first line
// after it whose first two characters equal the code (case-sensitive) wins.
LanguageLines chooseLanguageLine(std::u16string_view text, std::u16string_view code);

} // namespace addin
