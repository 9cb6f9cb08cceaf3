#include "host/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace host {

namespace {

size_t copyAscii(const char* from, size_t n, char16_t* out) {
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(from[i]);
    return n;
}

} // namespace

// The layout rule: 15 significant digits, written plainly when that fits a
// readable width, scientific otherwise. Scientific is used when the decimal
// exponent (after rounding to 15 digits) is 15 or more, or -9 or less, so
// 1E+15 and 0.000000001 are "1E+15" and "1E-09" while 123456789012345 and
// 0.00000001 stay plain. The longest plain form is then "-0.0000000" plus
// 15 digits: 25 units, well inside the 32 the caller provides.
size_t numberText(double n, char16_t* out) {
    if (!std::isfinite(n)) return copyAscii("#NUM!", 5, out);
    if (n == 0) {
        out[0] = u'0';
        return 1;
    }
    size_t len = 0;
    if (n < 0) {
        out[len++] = u'-';
        n = -n;
    }

    // Whole numbers below 1E+15 are most cells' values: write them directly.
    if (n < 1e15 && n == std::floor(n)) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(n));
        return len + copyAscii(buf, static_cast<size_t>(r.ptr - buf), out + len);
    }

    // "d.dddddddddddddde+XX": the 15 digits rounded, and the exponent.
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific, 14);
    char digits[15];
    size_t count = 0;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, r.ptr, exponent);
    while (count > 1 && digits[count - 1] == '0')
        --count;

    if (exponent >= 15 || exponent <= -9) {
        out[len++] = static_cast<char16_t>(digits[0]);
        if (count > 1) {
            out[len++] = u'.';
            len += copyAscii(digits + 1, count - 1, out + len);
        }
        out[len++] = u'E';
        out[len++] = exponent < 0 ? u'-' : u'+';
        unsigned e = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
        if (e >= 100) out[len++] = static_cast<char16_t>(u'0' + e / 100);
        out[len++] = static_cast<char16_t>(u'0' + e / 10 % 10);
        out[len++] = static_cast<char16_t>(u'0' + e % 10);
        return len;
    }

    if (exponent < 0) {
        out[len++] = u'0';
        out[len++] = u'.';
        for (int z = -1; z > exponent; --z)
            out[len++] = u'0';
        return len + copyAscii(digits, count, out + len);
    }
    size_t whole = static_cast<size_t>(exponent) + 1;
    for (size_t k = 0; k < whole; ++k)
        out[len++] = k < count ? static_cast<char16_t>(digits[k]) : u'0';
    if (count > whole) {
        out[len++] = u'.';
        len += copyAscii(digits + whole, count - whole, out + len);
    }
    return len;
}

std::u16string numberText(double n) {
    char16_t buf[32];
    size_t len = numberText(n, buf);
    return std::u16string(buf, len);
}

} // namespace host
