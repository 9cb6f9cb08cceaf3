#include "com/ClassFactory.h"

#include "com/ComEntry.h"
#include "com/ConnectObject.h"
#include "com/cbLXT2Object.h"

namespace lexitally::com {

namespace {

template <typename Object> class ClassFactory final : public IClassFactory {
public:
    ClassFactory() { objectCreated(); }
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return comEntry([&] {
            // The new object starts with one reference: ours, dropped here.
            Object* object = new Object();
            HRESULT hr = object->QueryInterface(iid, out);
            object->Release();
            return hr;
        });
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        lockServer(lock != FALSE);
        return S_OK;
    }

private:
    ~ClassFactory() { objectDestroyed(); }
    std::atomic<ULONG> references_{1};
};

template <typename Object> HRESULT makeFactory(REFIID iid, void** out) {
    return comEntry([&] {
        auto factory = win::com_ptr<IClassFactory>::attach(new ClassFactory<Object>());
        return factory->QueryInterface(iid, out);
    });
}

} // namespace

HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualCLSID(clsid, __uuidof(Connect))) return makeFactory<ConnectObject>(iid, out);
    if (IsEqualCLSID(clsid, __uuidof(cbLXT2))) return makeFactory<cbLXT2Object>(iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace lexitally::com
