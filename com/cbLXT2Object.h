#pragma once
// The legacy menu button's click sink "cbLXT2": holds a CommandBarButton and
// answers its Click with the menu's dispatcher, on the library's state. The
// connection is the portable sink's, made through host/com on the button's
// connection point; it ends when another button (or Nothing) is set and
// when the object goes.
#include "com/Dispatch.h"
#include "com/LXT2.h"

#include <atomic>
#include <memory>

namespace addin {
class cbLXT2;
}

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
    std::shared_ptr<addin::cbLXT2> sink_;
};

} // namespace lexitally::com
