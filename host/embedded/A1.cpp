#include "host/embedded/A1.h"

#include <algorithm>

namespace host::embedded {

std::u16string columnName(uint32_t col) {
    if (col == 0 || col > maxCols) return {};
    std::u16string out;
    while (col > 0) {
        uint32_t rem = (col - 1) % 26;
        out.insert(out.begin(), static_cast<char16_t>(u'A' + rem));
        col = (col - 1) / 26;
    }
    return out;
}

namespace {

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One corner: optional $, letters, optional $, digits; either part may be
// missing (whole rows or whole columns), reported as 0.
bool parseCorner(std::u16string_view t, uint32_t& row, uint32_t& col) {
    size_t i = 0;
    row = col = 0;
    if (i < t.size() && t[i] == u'$') ++i;
    size_t letters = 0;
    uint64_t c = 0;
    while (i < t.size() && isLetter(t[i])) {
        char16_t ch = t[i] >= u'a' ? static_cast<char16_t>(t[i] - 32) : t[i];
        c = c * 26 + (ch - u'A' + 1);
        if (++letters > 3) return false;
        ++i;
    }
    if (letters > 0 && i < t.size() && t[i] == u'$')
        ++i;
    else if (letters == 0 && i > 0 && (i >= t.size() || !isDigit(t[i])))
        return false;
    size_t digits = 0;
    uint64_t r = 0;
    while (i < t.size() && isDigit(t[i])) {
        r = r * 10 + (t[i] - u'0');
        if (++digits > 7) return false;
        ++i;
    }
    if (i != t.size() || (letters == 0 && digits == 0)) return false;
    if (letters > 0 && (c < 1 || c > maxCols)) return false;
    if (digits > 0 && (r < 1 || r > maxRows)) return false;
    col = static_cast<uint32_t>(c);
    row = static_cast<uint32_t>(r);
    return true;
}

} // namespace

std::optional<Area> parseArea(std::u16string_view text) {
    auto colon = text.find(u':');
    uint32_t r1, c1, r2, c2;
    if (colon == std::u16string_view::npos) {
        if (!parseCorner(text, r1, c1) || r1 == 0 || c1 == 0) return std::nullopt;
        return Area{r1, c1, r1, c1};
    }
    if (!parseCorner(text.substr(0, colon), r1, c1) || !parseCorner(text.substr(colon + 1), r2, c2)) {
        return std::nullopt;
    }
    bool wholeCols = r1 == 0 && r2 == 0 && c1 != 0 && c2 != 0;
    bool wholeRows = c1 == 0 && c2 == 0 && r1 != 0 && r2 != 0;
    if (wholeCols) {
        r1 = 1;
        r2 = maxRows;
    } else if (wholeRows) {
        c1 = 1;
        c2 = maxCols;
    } else if (r1 == 0 || r2 == 0 || c1 == 0 || c2 == 0) {
        return std::nullopt;
    }
    return Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

std::optional<std::vector<Area>> parseAreas(std::u16string_view text) {
    std::vector<Area> out;
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find_first_of(u", ", i);
        if (j == std::u16string_view::npos) j = text.size();
        if (j > i) {
            auto a = parseArea(text.substr(i, j - i));
            if (!a) return std::nullopt;
            out.push_back(*a);
        }
        i = j + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
void appendNumber(std::u16string& out, uint32_t n) {
    std::string digits = std::to_string(n);
    out.append(digits.begin(), digits.end());
}

void appendCorner(std::u16string& out, uint32_t row, uint32_t col) {
    out += u'$';
    out += columnName(col);
    out += u'$';
    appendNumber(out, row);
}

} // namespace

std::u16string absoluteAddress(const Area& a) {
    std::u16string out;
    if (a.row1 == a.row2 && a.col1 == a.col2) {
        appendCorner(out, a.row1, a.col1);
    } else if (a.row1 == 1 && a.row2 == maxRows) {
        out += u'$';
        out += columnName(a.col1);
        out += u":$";
        out += columnName(a.col2);
    } else if (a.col1 == 1 && a.col2 == maxCols) {
        out += u'$';
        appendNumber(out, a.row1);
        out += u":$";
        appendNumber(out, a.row2);
    } else {
        appendCorner(out, a.row1, a.col1);
        out += u':';
        appendCorner(out, a.row2, a.col2);
    }
    return out;
}

std::u16string absoluteAddress(const std::vector<Area>& areas) {
    std::u16string out;
    for (const auto& a : areas) {
        if (!out.empty()) out += u',';
        out += absoluteAddress(a);
    }
    return out;
}

std::optional<Area> intersect(const Area& a, const Area& b) {
    Area r{std::max(a.row1, b.row1), std::max(a.col1, b.col1), std::min(a.row2, b.row2), std::min(a.col2, b.col2)};
    if (r.row1 > r.row2 || r.col1 > r.col2) return std::nullopt;
    return r;
}

} // namespace host::embedded
