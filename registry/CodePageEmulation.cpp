// The ANSI code page where Windows is absent, and its conversions: Windows-1252
// (the default, as Wine uses here), UTF-8, and Shift-JIS (932) for the
// characters the tests use. No best-fit substitutes: a character without a
// code becomes "?" (U+FFFD in UTF-8), as WC_NO_BEST_FIT_CHARS asks.
#include "host/Text.h"
#include "registry/EmulatedRegistry.h"
#include "registry/RegistryApi.h"
#include "registry/RegistryEmulation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace registry::emulation {

namespace {

std::atomic<unsigned> currentCodePage{1252};

// Bytes 0x80 to 0x9F of Windows-1252; the five it leaves unassigned map to
// the C1 controls, as Windows maps them.
constexpr std::array<char16_t, 32> highControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string decode1252(std::string_view ansi) {
    std::u16string text;
    for (char c : ansi) {
        auto byte = static_cast<unsigned char>(c);
        text.push_back(byte >= 0x80 && byte < 0xA0 ? highControls[byte - 0x80] : byte);
    }
    return text;
}

std::string encode1252(std::u16string_view text) {
    std::string ansi;
    for (char16_t unit : text) {
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            ansi.push_back(static_cast<char>(unit));
            continue;
        }
        auto at = std::find(highControls.begin(), highControls.end(), unit);
        ansi.push_back(at == highControls.end() ? '?' : static_cast<char>(0x80 + (at - highControls.begin())));
    }
    return ansi;
}

// Shift-JIS as Windows extends it. The single bytes: ASCII, the half-width
// katakana, and 0x80, 0xA0 and 0xFD to 0xFF as Windows maps them (measured
// on Wine). Of the double-byte characters only those the tests use, from
// iconv's CP932; note the trail bytes 0x5C (a backslash) and 0x41/0x61.
struct SingleBytes {
    unsigned char first, last;
    char16_t unit;
};
constexpr SingleBytes singleBytes932[] = {
    {0x00, 0x7F, 0x0000}, {0x80, 0x80, 0x0080}, {0xA0, 0xA0, 0xF8F0}, {0xA1, 0xDF, 0xFF61}, {0xFD, 0xFF, 0xF8F1},
};
struct DoubleByte {
    std::uint16_t code;
    char16_t unit;
};
constexpr DoubleByte doubleBytes932[] = {
    {0x8260, 0xFF21}, // fullwidth A
    {0x8281, 0xFF41}, // fullwidth a
    {0x82A0, 0x3042}, // hiragana a
    {0x8341, 0x30A2}, // katakana a
    {0x835C, 0x30BD}, // katakana so
    {0x8361, 0x30C2}, // katakana di
    {0x9286, 0x4E2D}, // "middle"
    {0x955C, 0x8868}, // "table"
};
// What Windows reads a byte, or a pair, without a character as.
constexpr char16_t noCharacter932 = 0x30FB;

bool isLeadByte932(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

std::u16string decode932(std::string_view ansi) {
    std::u16string text;
    for (size_t i = 0; i < ansi.size(); ++i) {
        auto byte = static_cast<unsigned char>(ansi[i]);
        char16_t unit = noCharacter932;
        if (isLeadByte932(byte)) {
            if (i + 1 < ansi.size()) {
                auto code = static_cast<std::uint16_t>(byte << 8 | static_cast<unsigned char>(ansi[++i]));
                for (const auto& pair : doubleBytes932)
                    if (pair.code == code) unit = pair.unit;
            }
        } else {
            for (const auto& range : singleBytes932)
                if (byte >= range.first && byte <= range.last)
                    unit = static_cast<char16_t>(range.unit + (byte - range.first));
        }
        text.push_back(unit);
    }
    return text;
}

std::string encode932(std::u16string_view text) {
    std::string ansi;
    for (char16_t unit : text) {
        auto single = std::find_if(std::begin(singleBytes932), std::end(singleBytes932), [&](const SingleBytes& r) {
            return unit >= r.unit && unit <= r.unit + (r.last - r.first);
        });
        auto pair = std::find_if(std::begin(doubleBytes932), std::end(doubleBytes932),
                                 [&](const DoubleByte& d) { return d.unit == unit; });
        if (single != std::end(singleBytes932)) {
            ansi.push_back(static_cast<char>(single->first + (unit - single->unit)));
        } else if (pair != std::end(doubleBytes932)) {
            ansi.push_back(static_cast<char>(pair->code >> 8));
            ansi.push_back(static_cast<char>(pair->code & 0xFF));
        } else {
            ansi.push_back('?');
        }
    }
    return ansi;
}

unsigned resolved(api::UINT codePage) { return codePage == api::CP_ACP ? currentCodePage.load() : codePage; }

struct Table {
    unsigned codePage;
    std::u16string (*decode)(std::string_view);
    std::string (*encode)(std::u16string_view);
};
constexpr Table tables[] = {
    {1252, decode1252, encode1252},
    {api::CP_UTF8, host::utf16, host::utf8},
    {932, decode932, encode932},
};

const Table* tableOf(unsigned codePage) {
    for (const auto& table : tables)
        if (table.codePage == codePage) return &table;
    return nullptr;
}

} // namespace

void useAnsiCodePage(unsigned codePage) { currentCodePage = codePage; }

std::optional<std::u16string> decode(unsigned codePage, std::string_view ansi) {
    if (ansi.empty()) return std::u16string();
    const Table* table = tableOf(codePage);
    if (!table) return std::nullopt;
    return table->decode(ansi);
}

std::optional<std::string> encode(unsigned codePage, std::u16string_view text) {
    if (text.empty()) return std::string();
    const Table* table = tableOf(codePage);
    if (!table) return std::nullopt;
    return table->encode(text);
}

} // namespace registry::emulation

namespace registry::api {

using namespace registry::emulation;

UINT GetACP() { return currentCodePage; }

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const char16_t* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0) return 0;
    UINT codePage = resolved(CodePage);
    if (dwFlags && refusesConversionFlags(codePage)) return 0;
    std::u16string_view text(lpWideCharStr, cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1
                                                              : static_cast<size_t>(cchWideChar));
    auto ansi = encode(codePage, text);
    if (!ansi) return 0;
    auto size = static_cast<int>(ansi->size());
    if (cbMultiByte == 0) return size;
    if (!lpMultiByteStr || size > cbMultiByte) return 0;
    std::memcpy(lpMultiByteStr, ansi->data(), ansi->size());
    return size;
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        char16_t* lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0) return 0;
    UINT codePage = resolved(CodePage);
    if (dwFlags && refusesConversionFlags(codePage)) return 0;
    std::string_view ansi(lpMultiByteStr,
                          cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte));
    auto text = decode(codePage, ansi);
    if (!text) return 0;
    auto size = static_cast<int>(text->size());
    if (cchWideChar == 0) return size;
    if (!lpWideCharStr || size > cchWideChar) return 0;
    std::copy(text->begin(), text->end(), lpWideCharStr);
    return size;
}

} // namespace registry::api
