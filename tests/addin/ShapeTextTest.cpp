// The one walk of a sheet's shape texts: what the add-in's count reads, and
// what lies inside groups for the counts beside it.
#include "addin/counting/ShapeText.h"
#include "host/embedded/EmbeddedExcel.h"
#include "tests/support/BookBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testbooks;
using Visited = std::vector<std::pair<std::u16string, bool>>; // text, inGroup

Visited walk(const std::shared_ptr<WorkbookModel>& book, bool intoGroups) {
    Visited out;
    auto ws = host::embedded::worksheetOf(book, book->sheets[0]);
    addin::forEachShapeText(*ws, intoGroups, [&](const addin::ShapeText& t) { out.emplace_back(t.read(), t.inGroup); });
    return out;
}

TEST(ShapeText, WalksWhatTheAddinCountsAndGroupsOnlyWhenAsked) {
    auto book = BookBuilder()
                    .worksheet(u"Sheet1")
                    .shape(textBox(u"box"))
                    .shape(group({textBox(u"grouped"), group({autoShape(u"deep")}), smartArt({u"art"}), picture()}))
                    .shape(picture())
                    .shape(embeddedChart())
                    .shape(smartArt({u"one", u"two"}))
                    .shape(autoShape(u"auto"))
                    .build();
    EXPECT_EQ(walk(book, false), (Visited{{u"box", false}, {u"one", false}, {u"two", false}, {u"auto", false}}));
    EXPECT_EQ(walk(book, true), (Visited{{u"box", false},
                                         {u"grouped", true},
                                         {u"deep", true},
                                         {u"art", true},
                                         {u"one", false},
                                         {u"two", false},
                                         {u"auto", false}}));
}

TEST(ShapeText, AChartSheetHasNone) {
    auto book = BookBuilder().chartSheet(u"Chart1").build();
    EXPECT_TRUE(walk(book, true).empty());
}

} // namespace
