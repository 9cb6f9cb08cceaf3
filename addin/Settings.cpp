#include "addin/Settings.h"

#include "host/HostError.h"
#include "registry/RegistryApi.h"
#include "registry/cRegistry.h"

#include <optional>

namespace addin {

namespace {

// The character's code in the ANSI code page; a character of several bytes
// gives them as one number. Nothing when the code page cannot convert it.
std::optional<int> ansiCode(char16_t c) {
    auto ansi = registry::api::toAnsi(std::u16string_view(&c, 1));
    if (!ansi) return std::nullopt;
    int code = 0;
    for (unsigned char b : *ansi)
        code = code * 256 + b;
    return code;
}

// The octal digits of the code, read as a decimal number.
int encode(int code) {
    int result = 0, place = 1;
    do {
        result += (code % 8) * place;
        place *= 10;
        code /= 8;
    } while (code);
    return result;
}

} // namespace

std::vector<std::uint8_t> encodeSetting(std::u16string_view text) {
    if (text.size() > 32767) host::raise(host::errors::overflow);
    std::vector<std::uint8_t> bytes(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A character the code page cannot convert is as unstorable as one of too high a code.
        auto code = ansiCode(text[i]);
        int byte = code ? encode(*code) : 256;
        if (byte > 255) host::raise(host::errors::overflow);
        bytes[i] = static_cast<std::uint8_t>(byte);
    }
    return bytes;
}

std::optional<std::u16string> decodeSetting(std::span<const std::uint8_t> bytes) {
    std::string ansi;
    for (std::uint8_t b : bytes) {
        if (b == 0) continue;
        int code = 0;
        for (int n = b, place = 1; n; n /= 10, place *= 8) {
            if (n % 10 > 7) return std::nullopt;
            code += (n % 10) * place;
        }
        ansi.push_back(static_cast<char>(code));
    }
    return registry::api::fromAnsi(ansi);
}

void saveRegSetting(const std::u16string& text, const std::u16string& valueName, const std::u16string& keyPath) {
    // Two spare elements at the end: the registry class leaves two out.
    registry::ByteArray bytes{0, encodeSetting(text)};
    bytes.elements.resize(bytes.elements.size() + 2, 0);
    registry::cRegistry reg;
    reg.ClassKey(registry::api::HKEY_CURRENT_USER);
    reg.SectionKey(keyPath);
    reg.ValueKey(valueName);
    reg.ValueType(static_cast<std::int32_t>(registry::api::REG_BINARY));
    reg.Value(bytes);
}

std::u16string getRegSetting(const std::u16string& valueName, const std::u16string& keyPath) {
    try {
        registry::cRegistry reg;
        reg.ClassKey(registry::api::HKEY_CURRENT_USER);
        reg.SectionKey(keyPath);
        reg.ValueKey(valueName);
        registry::Variant v = reg.Value();
        // Only a byte array can be walked element by element; a missing
        // value, a text or an integer gives nothing.
        const auto* bytes = std::get_if<registry::ByteArray>(&v);
        if (!bytes) return {};
        // A digit 8 or 9 is no octal number: the whole setting is unreadable.
        return decodeSetting(bytes->elements).value_or(std::u16string());
    } catch (...) {
        return {};
    }
}

} // namespace addin
