#include "host/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A writer that converts UTF-8 as it goes sends only whole characters; the
// bytes of one cut by the end of a write wait for the next.
TEST(WholeUtf8Prefix, StopsBeforeACharacterCutShort) {
    const struct {
        std::string text;
        size_t whole;
    } cases[] = {
        {"", 0},
        {"abc\n", 4},
        {"caf\xC3\xA9", 5},      // é whole
        {"caf\xC3", 3},          // é's first byte only
        {"\xE6\x97\xA5", 3},     // 日 whole
        {"a\xE6\x97", 1},        // 日 missing its last byte
        {"a\xE6", 1},            //   and two
        {"\xF0\x9F\x98\x80", 4}, // an emoji (4 bytes) whole
        {"a\xF0\x9F\x98", 1},    //   cut after 3 of its bytes
        {"\xF0\x9F\x98\x80\xF0\x9F", 4},
        {"a\x80", 2}, // a stray continuation byte is not held back
        {"a\xC0", 2}, //   nor a byte that leads no sequence
        {"a\xF8\x80", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::wholeUtf8Prefix(c.text), c.whole);
    }
}

// The one rule for what is a whole UTF-8 character, which the command line's
// checks of names and files and the escaping of error messages share.
TEST(Utf8SequenceLength, CountsOnlyWholeShortestFormsUpToU10FFFF) {
    const struct {
        std::string text;
        size_t length;
    } cases[] = {
        {"", 0},
        {"a\xC3", 1},
        {std::string(1, '\0'), 1},
        {"\xC3\xA9z", 2},
        {"\xE6\x97\xA5", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xC2\x80", 2},         // the first two-byte character
        {"\xEF\xBF\xBF", 3},     // the last three-byte one
        {"\xF4\x8F\xBF\xBF", 4}, // U+10FFFF
        {"\xC3", 0},             // cut short
        {"\xF0\x9F\x98", 0},
        {"\xC3z", 0}, // a continuation missing
        {"\xE6\x97z", 0},
        {"\x80", 0},     // a continuation byte leads nothing
        {"\xC0\xAF", 0}, // overlong forms
        {"\xC1\xBF", 0},
        {"\xE0\x9F\xBF", 0},
        {"\xE0\xA0\x80", 3}, //   the first that is none
        {"\xF0\x8F\xBF\xBF", 0},
        {"\xF0\x90\x80\x80", 4},
        {"\xED\xA0\x80", 0}, // surrogates
        {"\xED\xBF\xBF", 0},
        {"\xED\x9F\xBF", 3},
        {"\xF4\x90\x80\x80", 0}, // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(host::utf8SequenceLength(c.text), c.length);
    }
}

} // namespace
