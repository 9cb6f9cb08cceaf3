#include "host/com/VariantConvert.h"

#include "host/HostError.h"

#include <cstdint>

namespace host::com {

namespace {
constexpr uint32_t controlFacility = 0x800A0000;
}

Variant toHost(const VARIANT& in) {
    const VARIANT* v = &in;
    lexitally::win::unique_variant plain;
    if (V_VT(v) & VT_BYREF) {
        if (FAILED(VariantCopyInd(plain.get(), const_cast<VARIANT*>(v)))) raise(errors::typeMismatch);
        v = plain.get();
    }
    switch (V_VT(v)) {
    case VT_EMPTY:
    case VT_NULL: return {};
    case VT_BSTR: {
        BSTR b = V_BSTR(v);
        return b ? Variant(std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(b)))
                 : Variant(std::u16string());
    }
    case VT_BOOL: return Variant(V_BOOL(v) != VARIANT_FALSE);
    case VT_ERROR: {
        uint32_t code = static_cast<uint32_t>(V_ERROR(v));
        if ((code & 0xFFFF0000u) == controlFacility) return Variant(static_cast<ErrorValue>(code & 0xFFFFu));
        // A missing argument or another failure code is no Excel value.
        raise(errors::typeMismatch);
    }
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
    case VT_DATE: {
        lexitally::win::unique_variant number;
        HRESULT hr = VariantChangeType(number.get(), const_cast<VARIANT*>(v), 0, VT_R8);
        if (FAILED(hr)) raise(hr == DISP_E_OVERFLOW ? errors::overflow : errors::typeMismatch);
        return Variant(V_R8(number.get()));
    }
    default: raise(errors::typeMismatch);
    }
}

lexitally::win::unique_variant toVariant(const Variant& v) {
    lexitally::win::unique_variant out;
    switch (v.kind()) {
    case Variant::Kind::Empty: break;
    case Variant::Kind::Number:
        V_VT(out.get()) = VT_R8;
        V_R8(out.get()) = v.number();
        break;
    case Variant::Kind::Text: {
        const auto& t = v.text();
        BSTR b = SysAllocStringLen(reinterpret_cast<const wchar_t*>(t.data()), static_cast<UINT>(t.size()));
        if (!b) raise(7, "Out of memory");
        V_VT(out.get()) = VT_BSTR;
        V_BSTR(out.get()) = b;
        break;
    }
    case Variant::Kind::Boolean:
        V_VT(out.get()) = VT_BOOL;
        V_BOOL(out.get()) = v.boolean() ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case Variant::Kind::Error:
        V_VT(out.get()) = VT_ERROR;
        V_ERROR(out.get()) = static_cast<SCODE>(controlFacility + static_cast<uint32_t>(v.error()));
        break;
    }
    return out;
}

} // namespace host::com
