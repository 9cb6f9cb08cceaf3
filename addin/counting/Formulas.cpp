#include "addin/counting/Formulas.h"

#include <algorithm>

namespace addin {

namespace {

// SUBSTITUTE(a," ",""): the text with every space taken out.
std::u16string withoutSpaces(std::u16string_view a) {
    std::u16string f = u"SUBSTITUTE(";
    f += a;
    f += u",\" \",\"\")";
    return f;
}

} // namespace

std::u16string wordFormula(std::u16string_view a) {
    std::u16string f = u"SUM(IF(LEN(TRIM(";
    f += a;
    f += u"))=0,0,LEN(TRIM(";
    f += a;
    f += u"))-LEN(";
    f += withoutSpaces(a);
    f += u")+1))";
    return f;
}

std::u16string charsFormula(std::u16string_view a) {
    std::u16string f = u"SUM(LEN(";
    f += withoutSpaces(a);
    f += u"))";
    return f;
}

std::u16string charsSpacesFormula(std::u16string_view a) {
    std::u16string f = u"SUM(LEN(";
    f += a;
    f += u"))";
    return f;
}

std::u16string errorTolerant(std::u16string_view a) {
    std::u16string f = u"IF(ISERROR(";
    f += a;
    f += u"),\"\",";
    f += a;
    f += u")";
    return f;
}

std::vector<std::u16string> addressAreas(std::u16string_view a) {
    std::vector<std::u16string> out;
    size_t start = 0;
    while (start <= a.size()) {
        size_t comma = a.find(u',', start);
        if (comma == std::u16string_view::npos) comma = a.size();
        if (comma > start) out.emplace_back(a.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

double wordsOf(std::u16string_view t) {
    double words = 0;
    bool inWord = false;
    for (char16_t c : t) {
        if (c == u' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

double charsNoSpacesOf(std::u16string_view t) {
    return static_cast<double>(t.size() - std::count(t.begin(), t.end(), u' '));
}

double charsWithSpacesOf(std::u16string_view t) { return static_cast<double>(t.size()); }

} // namespace addin
