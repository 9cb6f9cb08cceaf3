#include "FakeHost.h"

namespace lxt2test {

bool unloading = false;

namespace {

// Excel's _Application, {000208D5-0000-0000-C000-000000000046}.
const IID iidExcelApplication = {0x000208D5, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

} // namespace

void FakeObject::raise(SCODE scode, std::wstring source, std::wstring description) {
    failure_ = DISP_E_EXCEPTION;
    scode_ = scode;
    source_ = std::move(source);
    description_ = std::move(description);
}

HRESULT FakeObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // _Application is dual: its pointer is the object's IDispatch.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        (excel_ && IsEqualIID(iid, iidExcelApplication))) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeObject::Release() {
    if (unloading) ++releasesWhileUnloading;
    return --references;
}

HRESULT FakeObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT FakeObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
}

// Every name is known, so each call reaches Invoke.
HRESULT FakeObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
    if (!ids) return E_POINTER;
    for (UINT i = 0; i < count; ++i)
        ids[i] = static_cast<DISPID>(i + 1);
    return S_OK;
}

HRESULT FakeObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* exception, UINT*) {
    if (failure_ == DISP_E_EXCEPTION && exception) {
        *exception = EXCEPINFO{};
        exception->scode = scode_;
        exception->bstrSource = SysAllocString(source_.c_str());
        exception->bstrDescription = SysAllocString(description_.c_str());
    }
    return failure_;
}

} // namespace lxt2test
