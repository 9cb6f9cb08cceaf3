#include "com/cbLXT2Object.h"

#include "com/ComEntry.h"

namespace lexitally::com {

cbLXT2Object::cbLXT2Object() { objectCreated(); }

cbLXT2Object::~cbLXT2Object() { objectDestroyed(); }

HRESULT cbLXT2Object::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(_cbLXT2)))
        *out = static_cast<_cbLXT2*>(this);
    else if (IsEqualIID(iid, IID_ISupportErrorInfo))
        *out = static_cast<ISupportErrorInfo*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG cbLXT2Object::AddRef() { return ++references_; }

ULONG cbLXT2Object::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT cbLXT2Object::InterfaceSupportsErrorInfo(REFIID iid) {
    return IsEqualIID(iid, __uuidof(_cbLXT2)) ? S_OK : S_FALSE;
}

HRESULT cbLXT2Object::get_cbBtn(IDispatch** cbBtn) {
    if (cbBtn) *cbBtn = nullptr;
    return notImplemented();
}

HRESULT cbLXT2Object::putref_cbBtn(IDispatch*) { return notImplemented(); }

} // namespace lexitally::com
