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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::wholeUtf8Prefix(c.text), c.whole);
    }
}

} // namespace
