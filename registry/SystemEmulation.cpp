// What the emulated registry needs from the rest of the system: the ANSI
// code page (Windows-1252, as Wine uses here), the environment and the
// program's file name.
#include "registry/RegistryApi.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

extern char** environ;

namespace registry::api {

namespace {

// Bytes 0x80 to 0x9F; the five that Windows-1252 leaves unassigned map to
// the C1 controls, as Windows maps them.
constexpr std::array<char16_t, 32> highControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t unitOf(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return highControls[byte - 0x80];
    return byte;
}

std::optional<unsigned char> byteOf(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
    for (size_t i = 0; i < highControls.size(); ++i)
        if (highControls[i] == unit) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::optional<std::string> environmentVariable(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view line(*entry);
        auto equals = line.find('=', 1);
        if (equals == std::string_view::npos) continue;
        if (sameNameIgnoringCase(line.substr(0, equals), name)) return std::string(line.substr(equals + 1));
    }
    return std::nullopt;
}

} // namespace

std::string toAnsi(std::u16string_view text) {
    std::string ansi;
    ansi.reserve(text.size());
    for (char16_t unit : text)
        ansi.push_back(static_cast<char>(byteOf(unit).value_or('?')));
    return ansi;
}

std::u16string fromAnsi(std::string_view ansi) {
    std::u16string text;
    text.reserve(ansi.size());
    for (char c : ansi)
        text.push_back(unitOf(static_cast<unsigned char>(c)));
    return text;
}

DWORD ExpandEnvironmentStringsA(const char* lpSrc, char* lpDst, DWORD nSize) {
    // Wine's rule: "%name%" of a variable that exists is replaced; any other
    // "%...%" is copied as it is and the scan goes on after it; a lone "%"
    // copies the rest.
    std::string_view source(lpSrc ? lpSrc : "");
    std::string result;
    size_t i = 0;
    while (i < source.size()) {
        if (source[i] != '%') {
            auto next = source.find('%', i);
            if (next == std::string_view::npos) next = source.size();
            result.append(source.substr(i, next - i));
            i = next;
            continue;
        }
        auto close = source.find('%', i + 1);
        if (close == std::string_view::npos) {
            result.append(source.substr(i));
            break;
        }
        if (auto value = environmentVariable(source.substr(i + 1, close - i - 1))) {
            result.append(*value);
        } else {
            result.append(source.substr(i, close - i + 1));
        }
        i = close + 1;
    }
    auto needed = static_cast<DWORD>(result.size() + 1);
    if (lpDst && nSize >= needed) std::memcpy(lpDst, result.c_str(), needed);
    return needed;
}

std::u16string runningFileName() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return u"lexitally";
    return fromAnsi(exe.filename().string());
}

} // namespace registry::api

namespace registry::emulation {

// The lower-cased UTF-16 unit of an ANSI byte, for comparing names.
char16_t foldedUnit(unsigned char byte) {
    char16_t unit = api::fromAnsi(std::string_view(reinterpret_cast<const char*>(&byte), 1))[0];
    if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)) return unit + 0x20;
    switch (unit) {
    case 0x0152:
    case 0x0160:
    case 0x017D: return static_cast<char16_t>(unit + 1);
    case 0x0178: return 0x00FF;
    default: return unit;
    }
}

} // namespace registry::emulation
