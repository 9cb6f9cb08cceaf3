#include "addin/counting/Formulas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using addin::addressAreas;
using addin::charsFormula;
using addin::charsSpacesFormula;
using addin::wordFormula;

TEST(Formulas, WordsFormulaAroundAnAddress) {
    EXPECT_EQ(wordFormula(u"$A$1:$B$3"), u"SUM(IF(LEN(TRIM($A$1:$B$3))=0,0,LEN(TRIM($A$1:$B$3))-LEN(SUBSTITUTE($A$1:"
                                         u"$B$3,\" \",\"\"))+1))");
}

TEST(Formulas, WordsFormulaIs63CharactersPlusThreeAddresses) {
    for (std::u16string a : {u"", u"$A$1", u"$A$1:$XFD$1048576", u"IF(ISERROR($C$2),\"\",$C$2)"}) {
        EXPECT_EQ(wordFormula(a).size(), 63 + 3 * a.size()) << testing::PrintToString(a);
    }
}

TEST(Formulas, CharacterFormulas) {
    EXPECT_EQ(charsFormula(u"$A$1:$B$3"), u"SUM(LEN(SUBSTITUTE($A$1:$B$3,\" \",\"\")))");
    EXPECT_EQ(charsSpacesFormula(u"$A$1:$B$3"), u"SUM(LEN($A$1:$B$3))");
}

TEST(Formulas, ErrorTolerantOperand) {
    EXPECT_EQ(addin::errorTolerant(u"$A$1:$A$3"), u"IF(ISERROR($A$1:$A$3),\"\",$A$1:$A$3)");
    EXPECT_EQ(charsSpacesFormula(addin::errorTolerant(u"$B$2")), u"SUM(LEN(IF(ISERROR($B$2),\"\",$B$2)))");
}

TEST(Formulas, AddressAreas) {
    struct Case {
        std::u16string address;
        std::vector<std::u16string> areas;
    };
    const Case cases[] = {
        {u"$A$1", {u"$A$1"}},
        {u"$A$1:$B$3", {u"$A$1:$B$3"}},
        {u"$A$1:$A$2,$C$5", {u"$A$1:$A$2", u"$C$5"}},
        {u"$A$1,$B$2,$C$3:$D$4", {u"$A$1", u"$B$2", u"$C$3:$D$4"}},
        {u"", {}},
        {u",$A$1,", {u"$A$1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addressAreas(c.address), c.areas) << testing::PrintToString(c.address);
    }
}

// Shape text is measured the way the cell formulas measure a cell: words
// are runs of anything but the space character, lengths in UTF-16 units.
TEST(Formulas, ShapeTextMeasures) {
    struct Case {
        std::u16string text;
        double words, chars, charsSpaces;
    };
    const Case cases[] = {
        {u"", 0, 0, 0},
        {u"note", 1, 4, 4},
        {u"a  b", 2, 2, 4},
        {u"  the  quick brown ", 3, 13, 19},
        {u"   ", 0, 0, 3},
        {u"line\nbreak", 1, 10, 10},
        {u"tab\tseparated", 1, 13, 13},
        {u"\u00a0", 1, 1, 1},
        {u"caf\u00e9 \U0001F600", 2, 6, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(addin::wordsOf(c.text), c.words);
        EXPECT_EQ(addin::charsNoSpacesOf(c.text), c.chars);
        EXPECT_EQ(addin::charsWithSpacesOf(c.text), c.charsSpaces);
    }
}

} // namespace
