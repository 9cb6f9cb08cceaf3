#pragma once
// Excel's version text ("11.0", "16.0") as a number.
#include "host/Variant.h"

namespace addin {

// A number stays as it is; a text must be a plain decimal number. Anything
// else fails with a type mismatch (13), which the caller reads as version 11.
double versionNumber(const host::Variant& v);

} // namespace addin
