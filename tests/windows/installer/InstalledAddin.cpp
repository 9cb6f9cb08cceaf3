// The installed add-in as Excel finds it: through its ProgID, created by COM
// from the registered DLL, connected to the Excel stand-in, asked for a word
// count. Prints the DLL's path, which the installer test compares.
#include "Books.h"
#include "StandIn.h"
#include "tests/windows/Check.h"

#include "addin/AddinState.h"
#include "addin/Connect.h"
#include "com/LXT2.h"
#include "host/Text.h"
#include "platform/ui/Headless.h"

#include <cstdio>
#include <string>

namespace {

namespace win = lexitally::win;
using win::com_ptr;

// What the portable add-in answers for the same range.
std::wstring expectedWordCount(std::u16string_view address) {
    auto excel = host::embedded::EmbeddedExcel::create();
    excel->addWorkbook(books::report());
    addin::AddinState state(std::make_shared<platform::ui::HeadlessUi>(), u"C:\\Addin");
    addin::Connect connect(state);
    connect.OnConnection(excel);
    auto text = host::toText(connect.WordCount(*excel->sheets()->item(1)->asWorksheet()->range(address)));
    connect.OnDisconnection();
    return win::wide(text);
}

} // namespace

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    {
        CLSID clsid{};
        CHECK(SUCCEEDED(CLSIDFromProgID(L"Lexitally.Connect", &clsid)));
        CHECK(IsEqualCLSID(clsid, CLSID_Connect));
        com_ptr<IDispatch> addin;
        HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, addin.put_void());
        CHECK_MSG(SUCCEEDED(hr) && addin, "CoCreateInstance: " + std::to_string(hr));
        if (!addin) return check::summary();

        // The DLL COM loaded, for the test to compare with the installed one.
        HMODULE module = nullptr;
        wchar_t path[MAX_PATH] = {};
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, L"LXT2.dll", &module))
            GetModuleFileNameW(module, path, MAX_PATH);
        std::printf("loaded: %s\n", win::narrow(path).c_str());

        auto extensibility = addin.query<IDTExtensibility2>(IID_IDTExtensibility2);
        CHECK(extensibility);
        if (!extensibility) return check::summary();
        auto excel = host::embedded::EmbeddedExcel::create();
        excel->addWorkbook(books::report());
        auto application = standin::application(excel);
        win::unique_safearray custom(SafeArrayCreateVector(VT_VARIANT, 0, 0));
        SAFEARRAY* customArg = custom.get();
        CHECK(SUCCEEDED(extensibility->OnConnection(application.get(), ext_cm_AfterStartup, nullptr, &customArg)));
        application.reset();

        auto range = standin::range(excel->sheets()->item(1)->asWorksheet()->range(u"A1:C3"));
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(L"WordCount");
        CHECK(SUCCEEDED(addin->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id)));
        VARIANT arg;
        VariantInit(&arg);
        V_VT(&arg) = VT_DISPATCH;
        V_DISPATCH(&arg) = range.get();
        DISPPARAMS params{&arg, nullptr, 1, 0};
        win::unique_variant result;
        hr = addin->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.get(), nullptr, nullptr);
        std::wstring expected = expectedWordCount(u"A1:C3");
        CHECK_MSG(SUCCEEDED(hr) && V_VT(result.get()) == VT_BSTR && expected == V_BSTR(result.get()),
                  "WordCount(A1:C3): hr " + std::to_string(hr) + ", expected " + win::narrow(expected));

        CHECK(SUCCEEDED(extensibility->OnDisconnection(ext_dm_HostShutdown, &customArg)));
    }
    CoUninitialize();
    return check::summary();
}
