#include "com/cbLXT2Object.h"

#include "com/ComEntry.h"

#include "addin/menu/cbLXT2.h"
#include "host/com/ComHost.h"

namespace lexitally::com {

cbLXT2Object::cbLXT2Object() : sink_(std::make_shared<addin::cbLXT2>(addinState())) { objectCreated(); }

cbLXT2Object::~cbLXT2Object() {
    // Unadvised while the library still counts us.
    sink_.reset();
    objectDestroyed();
}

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
    if (!cbBtn) return E_POINTER;
    *cbBtn = nullptr;
    return comEntry([&] {
        // Only buttons set through us are held, so the object behind is ours
        // to hand back.
        if (const auto& held = sink_->cbBtn()) {
            if (IDispatch* button = host::com::dispatchOf(*held)) {
                button->AddRef();
                *cbBtn = button;
            }
        }
        return S_OK;
    });
}

HRESULT cbLXT2Object::putref_cbBtn(IDispatch* cbBtn) {
    return comEntry([&] {
        sink_->cbBtn(host::com::wrapControl(cbBtn));
        return S_OK;
    });
}

} // namespace lexitally::com
