#pragma once
// The values cRegistry reads and writes: nothing, a text, a 16-bit or 32-bit
// integer, or a one-dimensional byte array with its lower bound.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace registry {

struct ByteArray {
    std::int32_t lowerBound = 0;
    std::vector<std::uint8_t> elements;

    std::int32_t upperBound() const { return lowerBound + static_cast<std::int32_t>(elements.size()) - 1; }
    bool operator==(const ByteArray&) const = default;
};

using Variant = std::variant<std::monostate, std::u16string, std::int16_t, std::int32_t, ByteArray>;

// The value converted to text as a write of a string type converts it:
// integers in decimal, a byte array as the UTF-16 text its bytes spell
// (an odd last byte is dropped).
std::u16string textOf(const Variant& value);

// The value as a message shows it: like textOf, but a byte array as its
// bytes in hexadecimal ("69 9C").
std::u16string messageText(const Variant& value);

} // namespace registry
