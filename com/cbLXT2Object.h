#pragma once
// The legacy menu button's click sink "cbLXT2". Its click handling comes with
// the legacy menu; until then its members fail with "not implemented".
#include "com/Dispatch.h"
#include "com/LXT2.h"

#include <atomic>

namespace lexitally::com {

class cbLXT2Object final : public DispatchImpl<_cbLXT2>, public ISupportErrorInfo {
public:
    cbLXT2Object();
    cbLXT2Object(const cbLXT2Object&) = delete;
    cbLXT2Object& operator=(const cbLXT2Object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

    HRESULT STDMETHODCALLTYPE get_cbBtn(IDispatch** cbBtn) override;
    HRESULT STDMETHODCALLTYPE putref_cbBtn(IDispatch* cbBtn) override;

private:
    ~cbLXT2Object();
    std::atomic<ULONG> references_{1};
};

} // namespace lexitally::com
