#include "host/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace host {

namespace {

size_t copyAscii(const char* from, size_t n, char16_t* out) {
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(from[i]);
    return n;
}

// to_chars' scientific form "d.ddde+XX": its digits and exponent.
int splitScientific(const char* p, const char* end, char* digits, size_t& count) {
    count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
    return exponent;
}

// n > 0 rounded to 15 significant digits; returns the decimal exponent.
//
// The shortest digits that read back as n come fast. With at most 15 of them
// they are n rounded to 15 (a double lies closer to them than half a unit of
// the 15th digit). With 16 or 17, rounding them at the 15th gives what
// rounding n gives, since no midpoint between 15-digit values lies between n
// and them, unless they are that midpoint: 16 digits ending in 5. That case,
// and subnormals (whose spacing is coarser), take the slower exact rounding.
int roundedDigits(double n, char* digits, size_t& count) {
    // Most numbers with a fraction have few digits (12.5, 3.14159). Scaled to
    // 15 digits and rounded they read back exactly, and a 15-digit decimal
    // that reads back as n is n rounded to 15 digits.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr double bounds[] = {1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2, 1e3,
                                        1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14};
    if (n >= bounds[0] && n < 1e15) {
        int exponent = static_cast<int>(std::upper_bound(std::begin(bounds), std::end(bounds), n) - bounds) - 9;
        double scaled = n * powers[14 - exponent];
        uint64_t m = static_cast<uint64_t>(scaled + 0.5);
        if (m >= 100000000000000u && m < 1000000000000000u && static_cast<double>(m) / powers[14 - exponent] == n) {
            for (size_t k = 15; k-- > 0; m /= 10)
                digits[k] = static_cast<char>('0' + m % 10);
            count = 15;
            return exponent;
        }
    }
    char buf[40];
    if (n >= std::numeric_limits<double>::min()) {
        auto r = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
        int exponent = splitScientific(buf, r.ptr, digits, count);
        if (count <= 15) return exponent;
        if (count == 17 || digits[15] != '5') {
            bool up = digits[15] >= '5';
            count = 15;
            if (!up) return exponent;
            size_t k = 15;
            while (k > 0 && digits[k - 1] == '9')
                digits[--k] = '0';
            if (k > 0) {
                ++digits[k - 1];
                return exponent;
            }
            digits[0] = '1';
            return exponent + 1;
        }
    }
    auto r = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific, 14);
    return splitScientific(buf, r.ptr, digits, count);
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

    char digits[17];
    size_t count = 0;
    int exponent = roundedDigits(n, digits, count);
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
