#include "addin/ExcelVersion.h"

#include "host/HostError.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace addin {

namespace {

bool allDigits(std::u16string_view s) {
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return false;
    }
    return !s.empty();
}

} // namespace

double versionNumber(const host::Variant& v) {
    if (v.isNumber()) {
        if (!std::isfinite(v.number())) host::raise(host::errors::typeMismatch);
        return v.number();
    }
    if (!v.isText()) host::raise(host::errors::typeMismatch);
    std::u16string_view t = v.text();
    size_t first = t.find_first_not_of(u' ');
    if (first == t.npos) host::raise(host::errors::typeMismatch);
    t = t.substr(first, t.find_last_not_of(u' ') - first + 1);
    // Digits, then at most one point followed by digits; checked here so that
    // the conversion below never sees a sign, an exponent or a word.
    size_t point = t.find(u'.');
    std::u16string_view whole = t.substr(0, point);
    std::u16string_view fraction = point == t.npos ? std::u16string_view() : t.substr(point + 1);
    if (!allDigits(whole) || (point != t.npos && !allDigits(fraction))) host::raise(host::errors::typeMismatch);
    std::string ascii(t.begin(), t.end());
    double n = 0;
    // Beyond a double's range is no version either.
    if (std::from_chars(ascii.data(), ascii.data() + ascii.size(), n).ec != std::errc())
        host::raise(host::errors::typeMismatch);
    return n;
}

} // namespace addin
