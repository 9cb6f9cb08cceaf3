#pragma once
// A1-style references: parsing what users and files write, and writing the
// absolute form that Range.Address gives.
#include "host/embedded/Model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::embedded {

// "A", "Z", "AA", ... for columns from 1; empty outside 1..maxCols.
std::u16string columnName(uint32_t col);

// One area: "B2", "$B$2", "A1:C3", "$A:$A" (whole columns), "2:5" (whole rows).
// The corners are normalised so that row1 <= row2 and col1 <= col2.
std::optional<Area> parseArea(std::u16string_view text);
// Several areas joined by commas, as in a selection's sqref (spaces also separate).
std::optional<std::vector<Area>> parseAreas(std::u16string_view text);

// "$A$1" for one cell, "$A$1:$B$3" otherwise.
std::u16string absoluteAddress(const Area& a);
std::u16string absoluteAddress(const std::vector<Area>& areas);

std::optional<Area> intersect(const Area& a, const Area& b);

} // namespace host::embedded
