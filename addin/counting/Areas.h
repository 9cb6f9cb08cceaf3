#pragma once
// The areas of a range address, cut so that no cell is measured twice: Excel
// lets the user pick the same cells more than once with Ctrl, and its
// Address and Intersect keep every area as picked.
#include <string>
#include <string_view>
#include <vector>

namespace addin {

// The areas to measure for an address such as "$A$1:$B$2,$B$2:$C$3". When
// no two areas overlap they come back as written. Otherwise the union of all
// the areas is cut into rectangles that do not overlap, in A1 form, top to
// bottom: a sweep down the rows that starts a rectangle wherever a run of
// covered columns changes, so a few overlapping areas give a few pieces.
// Work is O((n + p) log n) for n areas and p pieces; p stays near n unless
// the areas cross one another like a grid, whose union no fewer pieces can
// cover. An address this cannot read comes back split at its commas.
std::vector<std::u16string> disjointAreas(std::u16string_view address);

} // namespace addin
