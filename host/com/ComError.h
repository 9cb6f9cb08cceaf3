#pragma once
// Failed COM calls as Excel's and VB's runtime errors.
#include <oaidl.h>
#include <string>

namespace host::com {

// The VB error number of a failed HRESULT: Excel's own 0x800A.... codes
// carry it in the low word; common dispatch failures get VB's numbers.
int errorNumber(HRESULT hr);

// VB's text for an error number.
std::string errorText(int number);

// Throws the HostError of a failed Invoke; reads the exception details
// when the call raised one (DISP_E_EXCEPTION).
[[noreturn]] void raiseInvokeError(HRESULT hr, EXCEPINFO& info, std::u16string_view member);

} // namespace host::com
