#include "addin/ribbon/LanguageFile.h"

namespace addin {

std::u16string decodeLanguageFile(std::string_view bytes) {
    std::u16string text;
    if (bytes.size() < 4) return text;
    text.reserve((bytes.size() - 2) / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        auto lo = static_cast<unsigned char>(bytes[i]), hi = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(lo | hi << 8));
    }
    return text;
}

std::vector<std::u16string> splitText(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string> parts;
    if (text.empty()) return parts;
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::u16string_view::npos; start = at + separator.size())
        parts.emplace_back(text.substr(start, at - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

LanguageLines chooseLanguageLine(std::u16string_view text, std::u16string_view code) {
    LanguageLines result;
    auto lines = splitText(text, u"\r\n");
    if (lines.empty()) return result;
    result.list = splitText(lines[0], u";");
    if (lines.size() < 2) return result;
    size_t chosen = 1;
    for (size_t i = 1; i < lines.size(); ++i) {
        // The line's first two characters, or all of a shorter line.
        if (std::u16string_view(lines[i]).substr(0, 2) == code) {
            chosen = i;
            result.found = true;
            break;
        }
    }
    result.table = splitText(lines[chosen], u";");
    return result;
}

} // namespace addin
