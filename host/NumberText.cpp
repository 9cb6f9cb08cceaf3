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

constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

// v's decimal digits, two at a time, ending just before `end`; returns their
// start.
template <class Char> Char* digitsBefore(uint64_t v, Char* end) {
    while (v >= 100) {
        size_t pair = static_cast<size_t>(v % 100) * 2;
        v /= 100;
        *--end = static_cast<Char>(digitPairs[pair + 1]);
        *--end = static_cast<Char>(digitPairs[pair]);
    }
    if (v >= 10) {
        *--end = static_cast<Char>(digitPairs[v * 2 + 1]);
        *--end = static_cast<Char>(digitPairs[v * 2]);
    } else {
        *--end = static_cast<Char>('0' + v);
    }
    return end;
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

constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double bounds[] = {1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2, 1e3,
                             1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14};
constexpr uint64_t smallest15 = 100000000000000u, beyond15 = 1000000000000000u;

// n in [1E-8, 1E+15) rounded to 15 significant digits: n times a power of ten
// (exact up to 1E+22) lands between 1E+14 and 1E+15, and fma gives the exact
// remainder of that product, so the rounding to an integer is exact (half to
// even, as printf rounds). False when n is outside the range.
bool scaledDigits(double n, uint64_t& m, int& exponent) {
    if (!(n >= bounds[0] && n < 1e15)) return false;
    // The first guess can be one off next to a power of ten.
    exponent = static_cast<int>(std::upper_bound(std::begin(bounds), std::end(bounds), n) - bounds) - 9;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int k = 14 - exponent;
        if (k < 0 || k > 22) return false;
        double hi = n * powers[k];
        double lo = std::fma(n, powers[k], -hi);
        m = static_cast<uint64_t>(hi);
        // hi - m is exact, and |lo| is at most half a unit of hi's last
        // place, so lo only matters when hi sits exactly on the half.
        double half = (hi - static_cast<double>(m)) - 0.5;
        if (half > 0 || (half == 0 && (lo > 0 || (lo == 0 && (m & 1))))) ++m;
        if (m < smallest15) {
            --exponent;
        } else if (m > beyond15) {
            ++exponent;
        } else {
            if (m == beyond15) {
                m = smallest15;
                ++exponent;
            }
            return true;
        }
    }
    return false;
}

// n > 0 rounded to 15 significant digits; returns the decimal exponent.
//
// Outside the exact scaled range the shortest digits that read back as n are
// used. With at most 15 of them they are n rounded to 15 (a double lies closer
// to them than half a unit of the 15th digit). With 16 or 17, rounding them at
// the 15th gives what rounding n gives, since no midpoint between 15-digit
// values lies between n and them, unless they are that midpoint: 16 digits
// ending in 5. That case, and subnormals (whose spacing is coarser), take
// printf-style exact rounding.
int roundedDigits(double n, char* digits, size_t& count) {
    uint64_t m = 0;
    int exponent = 0;
    if (scaledDigits(n, m, exponent)) {
        // Trailing zeros go first, by halving steps: there are at most 14.
        count = 15;
        if (m % 100000000 == 0) m /= 100000000, count -= 8;
        if (m % 10000 == 0) m /= 10000, count -= 4;
        if (m % 100 == 0) m /= 100, count -= 2;
        if (m % 10 == 0) m /= 10, count -= 1;
        digitsBefore(m, digits + count);
        return exponent;
    }
    char buf[40];
    if (n >= std::numeric_limits<double>::min()) {
        auto r = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
        exponent = splitScientific(buf, r.ptr, digits, count);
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
    if (n < 1e15 && n == static_cast<double>(static_cast<uint64_t>(n))) {
        char16_t buf[16];
        char16_t* start = digitsBefore(static_cast<uint64_t>(n), buf + 16);
        for (char16_t* p = start; p < buf + 16; ++p)
            out[len++] = *p;
        return len;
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
