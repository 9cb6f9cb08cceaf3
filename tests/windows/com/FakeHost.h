#pragma once
// Stand-ins for the host's objects that the connection, error and unloading
// checks hand to LXT2.dll: Excel's Application (it answers Excel's
// _Application) or any other object. Every call by name fails as the test
// says; the object counts its references and notes any Release made while
// the DLL is being unloaded.
#include "com/Handles.h"

#include <string>

namespace lxt2test {

// Set around FreeLibrary: a Release then comes from the DLL's entry point.
extern bool unloading;

class FakeObject final : public IDispatch {
public:
    // excel: answers Excel's _Application, as Excel's Application does.
    explicit FakeObject(bool excel = false) : excel_(excel) {}
    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;

    // What every Invoke answers: this HRESULT, or DISP_E_EXCEPTION with
    // these details when raise was called.
    void failWith(HRESULT hr) { failure_ = hr; }
    void raise(SCODE scode, std::wstring source, std::wstring description);

    ULONG references = 1;
    int releasesWhileUnloading = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* exception,
                                     UINT*) override;

private:
    bool excel_;
    HRESULT failure_ = DISP_E_MEMBERNOTFOUND;
    SCODE scode_ = 0;
    std::wstring source_, description_;
};

} // namespace lxt2test
