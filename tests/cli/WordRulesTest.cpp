// Word-processor rules, text by text.
#include "cli/WordRules.h"

#include <gtest/gtest.h>

namespace {

TEST(WordRules, WhiteSpaceSeparatesAndHanAndKanaAreWordsOfTheirOwn) {
    struct Case {
        const char16_t* text;
        double words, noSpaces, withSpaces, eastAsian;
    };
    const Case cases[] = {
        {u"two words", 2, 8, 9, 0},
        {u"tab\tand\nline\r\nbreaks", 4, 16, 17, 0}, // line breaks are no characters
        {u"no\u00A0break\u2003em\u3000ideographic", 4, 20, 23, 0},
        {u"\u6771\u4EAC\u30BF\u30EF\u30FC", 5, 5, 5, 5},  // Han and katakana
        {u"\u6771\u4EACtower", 3, 7, 7, 2},               // a Latin run after Han
        {u"\uFF76\uFF80\uFF76\uFF85", 4, 4, 4, 4},        // half-width katakana
        {u"\uD55C\uAD6D\uC5B4 \uB2E8\uC5B4", 2, 5, 6, 5}, // Hangul: words by spaces, characters East Asian
        {u"\u6771\u4EAC\u3001\u5927\u962A", 4, 5, 5, 5},  // an ideographic comma is no word
        {u"\uFF21\uFF22\uFF0C\uFF23", 2, 4, 4, 4},        // full-width letters make words, a comma ends one
        {u"\U0001F600 ok", 2, 3, 4, 0},                   // a code point, not two units
        {u"\U00020000x", 2, 2, 2, 1},                     // Han beyond the BMP
        {u"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        cli::WordRuleFigures f;
        cli::addText(f, c.text);
        EXPECT_EQ(f.words, c.words);
        EXPECT_EQ(f.charactersNoSpaces, c.noSpaces);
        EXPECT_EQ(f.charactersWithSpaces, c.withSpaces);
        EXPECT_EQ(f.eastAsianCharacters, c.eastAsian);
    }
}

} // namespace
