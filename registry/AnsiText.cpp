// Texts to and from the system's ANSI code page, through the platform's
// own conversions.
#include "registry/RegistryApi.h"

#include <climits>

namespace registry::api {

bool refusesConversionFlags(UINT codePage) {
    return codePage == 42 || (codePage >= 50220 && codePage <= 50229) || codePage == 52936 || codePage == 54936 ||
           (codePage >= 57002 && codePage <= 57011) || codePage == 65000 || codePage == CP_UTF8;
}

std::optional<std::string> toAnsi(std::u16string_view text) {
    if (text.empty()) return std::string();
    if (text.size() > INT_MAX) return std::nullopt;
    // The flag would make every conversion fail in a code page that takes
    // none, such as UTF-8 ("Use Unicode UTF-8 for worldwide language support").
    UINT codePage = GetACP();
    DWORD flags = refusesConversionFlags(codePage) ? 0 : WC_NO_BEST_FIT_CHARS;
    int length = static_cast<int>(text.size());
    int size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::string ansi(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(codePage, flags, text.data(), length, ansi.data(), size) != size) return std::nullopt;
    return ansi;
}

std::optional<std::u16string> fromAnsi(std::string_view ansi) {
    if (ansi.empty()) return std::u16string();
    if (ansi.size() > INT_MAX) return std::nullopt;
    UINT codePage = GetACP();
    int length = static_cast<int>(ansi.size());
    int size = MultiByteToWideChar(codePage, 0, ansi.data(), length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::u16string text(static_cast<size_t>(size), u'\0');
    if (MultiByteToWideChar(codePage, 0, ansi.data(), length, text.data(), size) != size) return std::nullopt;
    return text;
}

} // namespace registry::api
