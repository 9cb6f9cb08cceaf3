#pragma once
// Failed COM calls as Excel's and VB's runtime errors.
#include <oaidl.h>
#include <string>

namespace host::com {

// The VB error number of a failed HRESULT: Excel's own 0x800A.... codes
// carry it in the low word; common dispatch failures get VB's numbers.
int errorNumber(HRESULT hr);

// The HRESULT that carries an error number out of a COM call: VB's numbers
// (1 to 65535) as VB raises them, 0x800A0000 + number; numbers that are
// HRESULTs already as they are.
HRESULT errorResult(int number) noexcept;

// VB's text for an error number.
std::string errorText(int number);

// Throws the HostError of a failed Invoke; reads the exception details
// when the call raised one (DISP_E_EXCEPTION).
[[noreturn]] void raiseInvokeError(HRESULT hr, EXCEPINFO& info, std::u16string_view member);

} // namespace host::com
