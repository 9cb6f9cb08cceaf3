#include "host/com/ClickSink.h"

#include "host/HostError.h"
#include "host/com/ComError.h"
#include "host/com/Objects.h"

#include <atomic>
#include <ocidl.h>

namespace host::com {

// {000C0351-0000-0000-C000-000000000046}
const IID iidCommandBarButtonEvents = {0x000C0351, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

constexpr DISPID clickDispid = 1;
std::atomic<long> liveSinks{0};

class ClickSink : public IDispatch {
public:
    explicit ClickSink(ClickHandler handler) : handler_(std::move(handler)) { ++liveSinks; }
    virtual ~ClickSink() { --liveSinks; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == iidCommandBarButtonEvents) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids) return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        if (count >= 1 && lstrcmpiW(names[0], L"Click") == 0) ids[0] = clickDispid;
        return count == 1 && ids[0] == clickDispid ? S_OK : DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO* info,
                                     UINT*) override {
        if (id != clickDispid) return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        try {
            // Arguments arrive last first: CancelDefault, then Ctrl.
            unique_variant ctrl = unique_variant::copyOf(params->rgvarg[1]);
            if (V_VT(ctrl.get()) & VT_BYREF) {
                unique_variant plain;
                lexitally::win::throwIfFailed(VariantCopyInd(plain.get(), ctrl.get()));
                ctrl = std::move(plain);
            }
            VARIANT& cancelArg = params->rgvarg[0];
            VARIANT_BOOL* cancelRef = V_VT(&cancelArg) == (VT_BOOL | VT_BYREF) ? V_BOOLREF(&cancelArg) : nullptr;
            bool cancel = cancelRef ? *cancelRef != VARIANT_FALSE
                                    : V_VT(&cancelArg) == VT_BOOL && V_BOOL(&cancelArg) != VARIANT_FALSE;
            Dispatch control = asObject(ctrl);
            handler_(control ? wrapControl(std::move(control)) : nullptr, cancel);
            if (cancelRef) *cancelRef = cancel ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        } catch (const HostError& e) {
            return fail(info, errorResult(e.number()), e.what(), e.source());
        } catch (const std::exception& e) {
            return fail(info, E_FAIL, e.what());
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    static HRESULT fail(EXCEPINFO* info, HRESULT scode, const char* what, const std::string& source = {}) noexcept {
        if (!info) return DISP_E_EXCEPTION;
        *info = EXCEPINFO{};
        info->scode = scode;
        try {
            info->bstrDescription = lexitally::win::unique_bstr(lexitally::win::widen(what)).release();
            if (!source.empty())
                info->bstrSource = lexitally::win::unique_bstr(lexitally::win::widen(source)).release();
        } catch (...) {
        }
        return DISP_E_EXCEPTION;
    }

    std::atomic<ULONG> refs_{1};
    ClickHandler handler_;
};

class ClickConnection : public EventConnection {
public:
    ClickConnection(com_ptr<IConnectionPoint> point, DWORD cookie) : point_(std::move(point)), cookie_(cookie) {}
    ~ClickConnection() override { point_->Unadvise(cookie_); }

private:
    com_ptr<IConnectionPoint> point_;
    DWORD cookie_;
};

} // namespace

std::unique_ptr<EventConnection> connectClick(const Dispatch& button, ClickHandler handler) {
    if (!button) raise(errors::objectNotSet);
    com_ptr<IConnectionPointContainer> container;
    HRESULT hr = button.get()->QueryInterface(IID_IConnectionPointContainer, container.put_void());
    if (FAILED(hr)) raise(errors::appDefined, "The control raises no events");
    com_ptr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(iidCommandBarButtonEvents, point.put());
    if (FAILED(hr)) raise(errors::appDefined, "The control raises no Click event");
    auto sink = com_ptr<IDispatch>::attach(new ClickSink(std::move(handler)));
    DWORD cookie = 0;
    hr = point->Advise(sink.get(), &cookie);
    if (FAILED(hr)) raise(errorNumber(hr), "The Click event could not be connected");
    return std::make_unique<ClickConnection>(std::move(point), cookie);
}

long liveClickSinks() noexcept { return liveSinks.load(); }

} // namespace host::com
