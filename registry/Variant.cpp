#include "registry/Variant.h"

namespace registry {

namespace {

std::u16string decimal(std::int64_t n) {
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string textOf(const Variant& value) {
    if (const auto* text = std::get_if<std::u16string>(&value)) return *text;
    if (const auto* n = std::get_if<std::int16_t>(&value)) return decimal(*n);
    if (const auto* n = std::get_if<std::int32_t>(&value)) return decimal(*n);
    if (const auto* bytes = std::get_if<ByteArray>(&value)) {
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes->elements.size(); i += 2)
            text.push_back(static_cast<char16_t>(bytes->elements[i] | bytes->elements[i + 1] << 8));
        return text;
    }
    return {};
}

std::u16string messageText(const Variant& value) {
    const auto* bytes = std::get_if<ByteArray>(&value);
    if (!bytes) return textOf(value);
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text;
    for (std::uint8_t b : bytes->elements) {
        if (!text.empty()) text += u' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace registry
