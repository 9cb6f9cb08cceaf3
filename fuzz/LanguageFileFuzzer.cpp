// A language list file's bytes: decoded, split into lines and fields, and
// searched for each language's line. Each step is checked against what its
// rule promises.
#include "addin/ribbon/LanguageFile.h"
#include "fuzz/Check.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzzing::check;

size_t occurrences(std::u16string_view text, std::u16string_view separator) {
    size_t n = 0;
    for (size_t at = text.find(separator); at != std::u16string_view::npos; at = text.find(separator, at + 1))
        ++n;
    return n;
}

void checkSplit(std::u16string_view text, std::u16string_view separator) {
    auto parts = addin::splitText(text, separator);
    if (text.empty()) return check(parts.empty(), "an empty text has no parts");
    check(parts.size() == occurrences(text, separator) + 1, "n separators give n + 1 parts");
    std::u16string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        check(parts[i].find(separator) == std::u16string::npos, "no part holds the separator");
        if (i) joined += separator;
        joined += parts[i];
    }
    check(joined == text, "the parts joined again give the text");
}

void checkChoice(std::u16string_view text, std::u16string_view code) {
    auto lines = addin::splitText(text, u"\r\n");
    auto chosen = addin::chooseLanguageLine(text, code);
    check(chosen.list.has_value() == !lines.empty(), "a text has a list of codes");
    check(chosen.table.has_value() == (lines.size() > 1), "a second line gives a table");
    if (!chosen.table) return check(!chosen.found, "nothing is found without a table");
    if (chosen.found) {
        check(!chosen.table->empty() && (*chosen.table)[0].starts_with(code), "the chosen line starts with the code");
    } else {
        check(*chosen.table == addin::splitText(lines[1], u";"), "without the code's line, line 1 is the table");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text = addin::decodeLanguageFile(std::string_view(reinterpret_cast<const char*>(data), size));
    check(text.size() == (size < 2 ? 0 : (size - 2) / 2), "two bytes a character after the byte order mark");
    checkSplit(text, u"\r\n");
    checkSplit(text, u";");
    for (std::u16string_view code : {u"En", u"Hi", u"Ar", u"Ru", u"It", u"Fr", u"De", u"Ko", u"Ja", u"Zs", u"Es"})
        checkChoice(text, code);
    return 0;
}
