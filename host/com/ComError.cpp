#include "host/com/ComError.h"

#include "com/Handles.h"
#include "host/HostError.h"
#include "host/Text.h"

#include <cstdint>

namespace host::com {

namespace {

// The facility VB and Office use for their runtime errors.
constexpr uint32_t controlFacility = 0x800A0000;

// What HostError says for the numbers it knows.
std::string hostText(int number) {
    try {
        raise(number);
    } catch (const HostError& e) {
        return e.what();
    }
}

std::string fromBstr(BSTR b) {
    if (!b) return {};
    return utf8(std::u16string_view(reinterpret_cast<const char16_t*>(b), SysStringLen(b)));
}

} // namespace

std::string errorText(int number) {
    switch (number) {
    case 7: return "Out of memory";
    case 11: return "Division by zero";
    // The file errors, which Scripting.FileSystemObject answers with.
    case 53: return "File not found";
    case 58: return "File already exists";
    case 61: return "Disk full";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 429: return "ActiveX component can't create object";
    case 430: return "Class does not support Automation or does not support expected interface";
    case 438: return "Object doesn't support this property or method";
    case 448: return "Named argument not found";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 462: return "The remote server machine does not exist or is unavailable";
    default: return hostText(number);
    }
}

int errorNumber(HRESULT hr) {
    uint32_t code = static_cast<uint32_t>(hr);
    if ((code & 0xFFFF0000u) == controlFacility) return static_cast<int>(code & 0xFFFFu);
    switch (hr) {
    case DISP_E_TYPEMISMATCH: return errors::typeMismatch;
    case DISP_E_BADINDEX: return errors::subscriptOutOfRange;
    case DISP_E_OVERFLOW: return errors::overflow;
    case DISP_E_DIVBYZERO: return 11;
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: return 438;
    case DISP_E_BADPARAMCOUNT: return 450;
    case DISP_E_PARAMNOTOPTIONAL: return 449;
    case DISP_E_PARAMNOTFOUND: return 448;
    case E_INVALIDARG: return errors::invalidCall;
    case E_OUTOFMEMORY: return 7;
    case E_NOINTERFACE: return 430;
    case RPC_E_DISCONNECTED:
    case RPC_E_SERVER_DIED:
    case RPC_E_SERVER_DIED_DNE: return 462;
    default:
        // VB reports any other failure by its HRESULT.
        return static_cast<int>(hr);
    }
}

HRESULT errorResult(int number) noexcept {
    uint32_t code = static_cast<uint32_t>(number);
    if (code & 0x80000000u) return static_cast<HRESULT>(code);
    if (code >= 1 && code <= 0xFFFFu) return static_cast<HRESULT>(controlFacility + code);
    // 0 and numbers past VB's range: a plain failure, never a success code.
    return E_FAIL;
}

void raiseInvokeError(HRESULT hr, EXCEPINFO& info, std::u16string_view member) {
    if (hr != DISP_E_EXCEPTION) {
        int number = errorNumber(hr);
        std::string text = errorText(number);
        if (number == 438 && !member.empty()) text += " (" + utf8(member) + ")";
        raise(number, text);
    }
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    lexitally::win::unique_bstr source(info.bstrSource), description(info.bstrDescription), help(info.bstrHelpFile);
    int number = info.scode != 0 ? errorNumber(info.scode) : info.wCode != 0 ? info.wCode : errors::appDefined;
    info = EXCEPINFO{};
    std::string text = fromBstr(description.get());
    throw HostError(number, text.empty() ? errorText(number) : text, fromBstr(source.get()));
}

} // namespace host::com
