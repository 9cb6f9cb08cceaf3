#pragma once
// The three formulas that Excel evaluates around a range address to measure
// the text of its cells, and the rule that measures a piece of shape text the
// same way without Excel.
#include "host/Excel.h"

#include <string>
#include <string_view>
#include <vector>

namespace addin {

std::u16string wordFormula(std::u16string_view a);
std::u16string charsFormula(std::u16string_view a);
std::u16string charsSpacesFormula(std::u16string_view a);

// Each cell of the address taken as IF(ISERROR(x),"",x): an operand that
// measures an error cell as empty text. Excel 2000's Evaluate accepts it too.
std::u16string errorTolerant(std::u16string_view a);

// The areas of an address, split at its commas ("$A$1:$A$2,$C$5").
std::vector<std::u16string> addressAreas(std::u16string_view a);

// Words are runs of characters other than the space (32); lengths are UTF-16
// units, as Excel's LEN counts them.
double wordsOf(std::u16string_view t);
double charsNoSpacesOf(std::u16string_view t);
double charsWithSpacesOf(std::u16string_view t);

} // namespace addin
