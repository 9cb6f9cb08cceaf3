#include "addin/counting/Areas.h"

#include "host/Text.h"
#include "host/embedded/A1.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using addin::disjointAreas;
using Pieces = std::vector<std::u16string>;

TEST(DisjointAreas, CutsOverlapsAndKeepsTheRest) {
    struct Case {
        std::u16string address;
        Pieces pieces;
    };
    const Case cases[] = {
        {u"", {}},
        {u"$B$2", {u"$B$2"}},
        {u"$A$1:$B$3", {u"$A$1:$B$3"}},
        // Nothing overlaps: the areas as written, touching or not.
        {u"$C$3,$A$1", {u"$C$3", u"$A$1"}},
        {u"$A$1:$A$5,$A$6:$A$9,$B$1", {u"$A$1:$A$5", u"$A$6:$A$9", u"$B$1"}},
        {u"$A:$A,$B$3", {u"$A:$A", u"$B$3"}},
        // The same cells picked again.
        {u"$B$2,$B$2,$B$2", {u"$B$2"}},
        {u"$A$1:$B$2,$A$1:$B$2", {u"$A$1:$B$2"}},
        // One area inside another, in either order.
        {u"$A$1:$C$3,$B$2", {u"$A$1:$C$3"}},
        {u"$B$2,$A$1:$C$3", {u"$A$1:$C$3"}},
        {u"$A:$A,$A$3", {u"$A:$A"}},
        {u"$1:$3,$C$2", {u"$1:$3"}},
        // Overlapping corners and crossings.
        {u"$A$1:$B$2,$B$2:$C$3", {u"$A$1:$B$1", u"$A$2:$C$2", u"$B$3:$C$3"}},
        {u"$A$1:$A$3,$A$2:$C$2", {u"$A$1", u"$A$2:$C$2", u"$A$3"}},
        {u"$1:$2,$B$2:$B$4", {u"$1:$2", u"$B$3:$B$4"}},
        {u"$A:$B,$B$1:$C$1", {u"$A$1:$C$1", u"$A$2:$B$1048576"}},
        // Only the overlapping areas need cutting, but all are taken whole.
        {u"$E$5,$A$1,$A$1", {u"$A$1", u"$E$5"}},
        // Relative references and reversed corners read as Excel reads them.
        {u"B2,$b$2,C3:B2", {u"$B$2:$C$3"}},
        // Not an address to cut: split at its commas, as before.
        {u"$A$1,Sheet1!$A$1", {u"$A$1", u"Sheet1!$A$1"}},
        {u"$A$1,$A$1048577", {u"$A$1", u"$A$1048577"}},
        {u"$A$1,$XFE$1", {u"$A$1", u"$XFE$1"}},
        {u"$A$1,$A$1:$A", {u"$A$1", u"$A$1:$A"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(disjointAreas(c.address), c.pieces) << testing::PrintToString(c.address);
    }
}

// Every cell of the union lies in exactly one piece.
using Cells = std::map<std::pair<uint32_t, uint32_t>, int>;

Cells coverage(const Pieces& areas) {
    Cells cells;
    for (const auto& text : areas) {
        auto a = host::embedded::parseArea(text);
        EXPECT_TRUE(a) << testing::PrintToString(text);
        if (!a) continue;
        for (uint32_t r = a->row1; r <= a->row2; ++r) {
            for (uint32_t c = a->col1; c <= a->col2; ++c)
                ++cells[{r, c}];
        }
    }
    return cells;
}

void expectUnionOnce(const Pieces& areas, const Pieces& pieces) {
    Cells wanted = coverage(areas);
    for (auto& [cell, n] : wanted)
        n = 1;
    EXPECT_EQ(coverage(pieces), wanted);
}

std::u16string joined(const Pieces& areas) {
    std::u16string out;
    for (const auto& a : areas)
        out += (out.empty() ? u"" : u",") + a;
    return out;
}

std::u16string area(uint32_t top, uint32_t left, uint32_t bottom, uint32_t right) {
    return host::embedded::absoluteAddress(host::embedded::Area{top, left, bottom, right});
}

TEST(DisjointAreas, RandomSelectionsCoverTheirUnionOnce) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        std::uniform_int_distribution<uint32_t> count(1, 9), cell(1, 12);
        Pieces areas;
        for (uint32_t n = count(random); n > 0; --n) {
            uint32_t r1 = cell(random), r2 = cell(random), c1 = cell(random), c2 = cell(random);
            areas.push_back(area(std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)));
        }
        SCOPED_TRACE(testing::PrintToString(joined(areas)));
        Pieces pieces = disjointAreas(joined(areas));
        expectUnionOnce(areas, pieces);
        Cells picked = coverage(areas);
        bool overlap = false;
        for (const auto& [c, n] : picked)
            overlap = overlap || n > 1;
        if (!overlap) {
            EXPECT_EQ(pieces, areas);
        }
    }
}

// Selections of thousands of areas: Ctrl-clicked cells picked twice, and
// blocks that overlap their neighbours down a diagonal.
TEST(DisjointAreas, ThousandsOfAreas) {
    Pieces cellsTwice;
    for (uint32_t i = 1; i <= 3000; ++i)
        cellsTwice.push_back(area(i * 2, i % 7 + 1, i * 2, i % 7 + 1));
    const Pieces once = cellsTwice;
    cellsTwice.insert(cellsTwice.end(), once.begin(), once.end());
    Pieces pieces = disjointAreas(joined(cellsTwice));
    EXPECT_EQ(pieces.size(), 3000u);
    expectUnionOnce(cellsTwice, pieces);

    Pieces diagonal;
    for (uint32_t i = 1; i <= 3000; ++i)
        diagonal.push_back(area(i, i % 40 + 1, i + 4, i % 40 + 3));
    pieces = disjointAreas(joined(diagonal));
    // A band one row high for each row, near enough: nowhere near its
    // 45,000 cells.
    EXPECT_LT(pieces.size(), 2 * diagonal.size());
    expectUnionOnce(diagonal, pieces);
}

} // namespace
