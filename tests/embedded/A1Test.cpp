#include "host/embedded/A1.h"

#include <gtest/gtest.h>

namespace {

using namespace host::embedded;

TEST(A1, ColumnNames) {
    const std::pair<uint32_t, const char16_t*> cases[] = {{1, u"A"},     {26, u"Z"},      {27, u"AA"}, {52, u"AZ"},
                                                          {703, u"AAA"}, {16384, u"XFD"}, {0, u""},    {16385, u""}};
    for (auto [col, name] : cases)
        EXPECT_EQ(columnName(col), name) << col;
}

TEST(A1, AreasParseAndPrintAbsolute) {
    struct Case {
        const char16_t* text;
        const char16_t* address; // nullptr: refused
    };
    const Case cases[] = {
        {u"B2", u"$B$2"},        {u"$b$2", u"$B$2"}, {u"A1:C3", u"$A$1:$C$3"}, {u"C3:A1", u"$A$1:$C$3"},
        {u"$A$1:$A$1", u"$A$1"}, {u"A:B", u"$A:$B"}, {u"2:5", u"$2:$5"},       {u"XFD1048576", u"$XFD$1048576"},
        {u"XFE1", nullptr},      {u"A0", nullptr},   {u"A1048577", nullptr},   {u"AAAA1", nullptr},
        {u"1A", nullptr},        {u"", nullptr},     {u"A1:", nullptr},        {u"$", nullptr},
        {u"A$", nullptr},
    };
    for (const auto& c : cases) {
        auto a = parseArea(c.text);
        if (c.address) {
            ASSERT_TRUE(a) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size();
            EXPECT_EQ(absoluteAddress(*a), c.address);
        } else {
            EXPECT_FALSE(a);
        }
    }
}

TEST(A1, SeveralAreasJoinWithCommas) {
    auto areas = parseAreas(u"B2:B4 D2");
    ASSERT_TRUE(areas);
    EXPECT_EQ(absoluteAddress(*areas), u"$B$2:$B$4,$D$2");
    EXPECT_EQ(absoluteAddress(*parseAreas(u"A1,C5:C6")), u"$A$1,$C$5:$C$6");
    EXPECT_FALSE(parseAreas(u"A1,nonsense"));
    EXPECT_FALSE(parseAreas(u" "));
}

TEST(A1, Intersections) {
    EXPECT_EQ(intersect({1, 1, 3, 3}, {2, 2, 4, 4}), (Area{2, 2, 3, 3}));
    EXPECT_FALSE(intersect({1, 1, 1, 1}, {2, 2, 2, 2}));
}

} // namespace
