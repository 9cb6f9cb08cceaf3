#pragma once
// One class factory per creatable class; a live factory keeps the DLL loaded
// like any other object of ours.
#include "com/Server.h"

#include <atomic>

namespace lexitally::com {

// Makes the class factory of a class id of ours; CLASS_E_CLASSNOTAVAILABLE
// for any other.
HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept;

} // namespace lexitally::com
