#pragma once
// The one guard at every COM method of ours: host errors keep their VB
// number (as 0x800A0000 + number, what Office and VBA show), everything else
// becomes its HRESULT; the description goes into IErrorInfo.
#include "com/Handles.h"
#include "host/HostError.h"

namespace lexitally::com {

inline HRESULT hostErrorResult(int number) noexcept {
    return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, static_cast<unsigned>(number) & 0xFFFFu);
}

template <typename Body> HRESULT comEntry(Body&& body) noexcept {
    return win::guardCom([&]() -> HRESULT {
        try {
            return body();
        } catch (const host::HostError& e) {
            throw win::HResultError(hostErrorResult(e.number()), e.what());
        }
    });
}

inline HRESULT notImplemented() noexcept { return win::setErrorInfo(E_NOTIMPL, L"not implemented yet"); }

} // namespace lexitally::com
