#include "addin/ribbon/LanguageFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using addin::chooseLanguageLine;
using addin::decodeLanguageFile;
using addin::splitText;
using Fields = std::vector<std::u16string>;

TEST(LanguageFile, DecodesUtf16LittleEndianAfterTheByteOrderMark) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"", u""},
        {"\xFF", u""},
        {"\xFF\xFE", u""},
        {"\xFF\xFE"
         "E\0n\0"s,
         u"En"},
        // Whatever the first two bytes are, they are skipped.
        {"ab"
         "E\0"s,
         u"E"},
        {"\xFF\xFE"
         "E\0n"s,
         u"E"},
        {"\xFF\xFE\x41\x04\x0D\x00\x0A\x00"s, u"\u0441\r\n"},
        {"\xFF\xFE\x3D\xD8\x00\xDE"s, u"\U0001F600"},
        {"\xFF\xFE\x00\xD8"s, std::u16string(1, char16_t(0xD800))},
        {"\xFF\xFE\x00\x00"s, std::u16string(1, u'\0')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeLanguageFile(c.bytes), c.text) << testing::PrintToString(c.bytes);
    }
}

TEST(LanguageFile, SplitsIntoSeparatorsPlusOneParts) {
    struct Case {
        std::u16string text, separator;
        Fields parts;
    };
    const Case cases[] = {
        {u"", u";", {}},
        {u"a", u";", {u"a"}},
        {u";", u";", {u"", u""}},
        {u"a;;b;", u";", {u"a", u"", u"b", u""}},
        {u"x\r\ny", u"\r\n", {u"x", u"y"}},
        {u"x\ry\n", u"\r\n", {u"x\ry\n"}},
        {u"a\r\n\r\n", u"\r\n", {u"a", u"", u""}},
        {u"\r\r\n", u"\r\n", {u"\r", u""}},
        {u"aaa", u"aa", {u"", u"a"}},
        {u"abc", u"", {u"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitText(c.text, c.separator), c.parts)
            << testing::PrintToString(c.text) << " at " << testing::PrintToString(c.separator);
    }
}

TEST(LanguageFile, ChoosesTheCodesFirstLineElseLineOne) {
    const std::u16string file = u"En;Fr;De;Ko\r\n"
                                u"En;Count\r\n"
                                u"Fr;Compter\r\n"
                                u"Dex;Z\u00e4hlen\r\n"
                                u"Fr;Second\r\n";
    struct Case {
        std::u16string code;
        Fields table;
        bool found;
    };
    const Case cases[] = {
        {u"Fr", {u"Fr", u"Compter"}, true},
        {u"En", {u"En", u"Count"}, true},
        // Two characters decide, so the field may be longer than the code.
        {u"De", {u"Dex", u"Z\u00e4hlen"}, true},
        {u"Ko", {u"En", u"Count"}, false},
        {u"fr", {u"En", u"Count"}, false},
        {u"F", {u"En", u"Count"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.code));
        auto lines = chooseLanguageLine(file, c.code);
        EXPECT_EQ(lines.list, (Fields{u"En", u"Fr", u"De", u"Ko"}));
        EXPECT_EQ(lines.table, c.table);
        EXPECT_EQ(lines.found, c.found);
    }
}

TEST(LanguageFile, MissingLinesLeaveTheirFieldsAbsent) {
    struct Case {
        std::u16string text, code;
        std::optional<Fields> list, table;
        bool found;
    };
    const Case cases[] = {
        {u"", u"En", std::nullopt, std::nullopt, false},
        {u"En;Fr", u"En", Fields{u"En", u"Fr"}, std::nullopt, false},
        // Line 0 is never a language line, even when it starts with the code.
        {u"Ko;x\r\nEn;Count", u"Ko", Fields{u"Ko", u"x"}, Fields{u"En", u"Count"}, false},
        // Empty lines are present with no fields at all.
        {u"En\r\n", u"En", Fields{u"En"}, Fields{}, false},
        {u"\r\nFr;x", u"Fr", Fields{}, Fields{u"Fr", u"x"}, true},
        {u"Fr\r\n\r\nFr;y", u"Fr", Fields{u"Fr"}, Fields{u"Fr", u"y"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        auto lines = chooseLanguageLine(c.text, c.code);
        EXPECT_EQ(lines.list, c.list);
        EXPECT_EQ(lines.table, c.table);
        EXPECT_EQ(lines.found, c.found);
    }
}

} // namespace
