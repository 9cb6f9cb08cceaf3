#pragma once
// host::Variant to and from COM's VARIANT.
#include "com/Handles.h"
#include "host/Variant.h"

namespace host::com {

// Numbers of every kind become doubles; VT_ERROR with 0x800A0000 + n is
// Excel's error value n. Objects and arrays give a type mismatch.
Variant toHost(const VARIANT& v);

lexitally::win::unique_variant toVariant(const Variant& v);

} // namespace host::com
