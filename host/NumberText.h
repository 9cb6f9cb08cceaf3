#pragma once
// A number written as Excel's General form writes it when it turns a number
// into text: at most 15 significant digits, no grouping, scientific notation
// only for very large or very small magnitudes. 3.14159 -> "3.14159",
// 45306 -> "45306", 1E+21 -> "1E+21".
#include <string>

namespace host {

std::u16string numberText(double n);

// The same into a caller's buffer (at least 32 units); returns the length.
size_t numberText(double n, char16_t* out);

} // namespace host
