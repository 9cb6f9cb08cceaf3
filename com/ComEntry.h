#pragma once
// The one guard at every COM method of ours: a host error leaves with its
// number as VB raises it (VB's numbers as 0x800A0000 + number, HRESULTs as
// they are), its description and its source in IErrorInfo; everything else
// becomes its HRESULT.
#include "com/Handles.h"
#include "host/HostError.h"
#include "host/com/ComError.h"

namespace lexitally::com {

template <typename Body> HRESULT comEntry(Body&& body) noexcept {
    return win::guardCom([&]() -> HRESULT {
        try {
            return body();
        } catch (const host::HostError& e) {
            return win::describeError(host::com::errorResult(e.number()), e.what(), e.source());
        }
    });
}

} // namespace lexitally::com
