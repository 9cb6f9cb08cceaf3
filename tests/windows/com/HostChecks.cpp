#include "HostChecks.h"

#include "FakeHost.h"
#include "tests/windows/Check.h"

#include "com/ComEntry.h"
#include "com/LXT2.h"
#include "registry/RegistryError.h"

#include <vector>

namespace lxt2test {

using namespace lexitally::win;

namespace {

com_ptr<IDTExtensibility2> makeConnect(const Server& server) {
    return createConnect(server).query<IDTExtensibility2>(IID_IDTExtensibility2);
}

// The source and description of the calling thread's error object.
struct ErrorDetails {
    std::wstring source, description;
};

ErrorDetails lastError() {
    com_ptr<IErrorInfo> info;
    ErrorDetails details;
    if (GetErrorInfo(0, info.put()) != S_OK || !info) return details;
    unique_bstr source, description;
    info->GetSource(source.put());
    info->GetDescription(description.put());
    return {source.str(), description.str()};
}

} // namespace

// Only Excel's application becomes xlApp: another host leaves it empty, and
// the add-in stays loaded without function.
void checkHosts(const Server& server) {
    struct Row {
        const wchar_t* what;
        bool excel;
    };
    for (const Row& row : {Row{L"Excel's application", true}, Row{L"a host that is not Excel", false}}) {
        FakeObject host(row.excel), range;
        range.raise(static_cast<SCODE>(0x800A03EC), L"Microsoft Excel", L"The range could not be read");
        {
            auto connect = makeConnect(server);
            auto automation = connect.query<_Connect>(IID__Connect);
            CHECK_ROW(connect && automation, row.what);
            if (!connect || !automation) continue;
            CHECK_ROW(connect->OnConnection(&host, ext_cm_AfterStartup, nullptr, nullptr) == S_OK, row.what);
            CHECK_ROW(row.excel ? host.references > 1 : host.references == 1, row.what);
            // Excel's range is reached only through Excel; without it the
            // call fails as on Nothing (91).
            unique_variant result;
            HRESULT expected = static_cast<HRESULT>(row.excel ? 0x800A03EC : 0x800A005B);
            CHECK_ROW(automation->WordCount(&range, result.get()) == expected, row.what);
            CHECK_ROW(connect->OnDisconnection(ext_dm_UserClosed, nullptr) == S_OK, row.what);
            CHECK_ROW(host.references == 1, row.what);
        }
        CHECK_ROW(range.references == 1, row.what);
    }
}

// Each error leaves our entries with its own number, source and
// description: VB's numbers as VB raises them (0x800A0000 + number),
// HRESULTs unchanged, and our own source only for our own errors.
void checkErrors(const Server& server) {
    struct Row {
        const wchar_t* what;
        // How Excel's range fails: a plain HRESULT, or an exception with
        // this code, source and description.
        HRESULT plain;
        SCODE scode;
        const wchar_t* source;
        const wchar_t* description;
        // What our entry answers.
        HRESULT expected;
        const wchar_t* expectedSource;
        const wchar_t* expectedDescription;
    };
    const Row rows[] = {
        {L"Excel's runtime error 1004", 0, static_cast<SCODE>(0x800A03EC), L"Microsoft Excel",
         L"Unable to get the Worksheet property", static_cast<HRESULT>(0x800A03EC), L"Microsoft Excel",
         L"Unable to get the Worksheet property"},
        {L"an error numbered by its HRESULT", 0, static_cast<SCODE>(0x800469A9), L"LXT2.cRegistry",
         L"Failed to set registry value", static_cast<HRESULT>(0x800469A9), L"LXT2.cRegistry",
         L"Failed to set registry value"},
        {L"E_FAIL", E_FAIL, 0, nullptr, nullptr, E_FAIL, L"Lexitally", L"Automation error"},
        {L"a type mismatch", DISP_E_TYPEMISMATCH, 0, nullptr, nullptr, static_cast<HRESULT>(0x800A000D), L"Lexitally",
         L"Type mismatch"},
    };
    FakeObject excel(true);
    auto connect = makeConnect(server);
    auto automation = connect.query<_Connect>(IID__Connect);
    CHECK(connect && automation);
    if (!connect || !automation) return;
    CHECK(connect->OnConnection(&excel, ext_cm_AfterStartup, nullptr, nullptr) == S_OK);
    for (const Row& row : rows) {
        FakeObject range;
        if (row.scode)
            range.raise(row.scode, row.source, row.description);
        else
            range.failWith(row.plain);
        unique_variant result;
        CHECK_ROW(automation->WordCount(&range, result.get()) == row.expected, row.what);
        ErrorDetails error = lastError();
        CHECK_ROW(error.source == row.expectedSource, row.what);
        CHECK_ROW(error.description == row.expectedDescription, row.what);

        // Through IDispatch, as VBA and scripts call: the same in the
        // exception details.
        LPOLESTR name = const_cast<LPOLESTR>(L"WordCount");
        DISPID id = 0;
        CHECK_ROW(automation->GetIDsOfNames(IID_NULL, &name, 1, 0, &id) == S_OK, row.what);
        VARIANT arg;
        VariantInit(&arg);
        V_VT(&arg) = VT_DISPATCH;
        V_DISPATCH(&arg) = &range;
        DISPPARAMS params{&arg, nullptr, 1, 0};
        EXCEPINFO exception{};
        CHECK_ROW(automation->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result.put(), &exception, nullptr) ==
                      DISP_E_EXCEPTION,
                  row.what);
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        unique_bstr source(exception.bstrSource), description(exception.bstrDescription), help(exception.bstrHelpFile);
        CHECK_ROW(exception.scode == row.expected, row.what);
        CHECK_ROW(source.str() == row.expectedSource, row.what);
        CHECK_ROW(description.str() == row.expectedDescription, row.what);
    }
    CHECK(connect->OnDisconnection(ext_dm_HostShutdown, nullptr) == S_OK);

    // The registry class's errors, which no entry reaches yet, keep theirs.
    HRESULT hr = lexitally::com::comEntry([]() -> HRESULT {
        throw registry::RegistryError(static_cast<int>(0x800469AAu), "LXT2.cRegistry", "Failed to enumerate");
    });
    CHECK(hr == static_cast<HRESULT>(0x800469AA));
    ErrorDetails error = lastError();
    CHECK(error.source == L"LXT2.cRegistry" && error.description == L"Failed to enumerate");
}

// What keeps the DLL loaded, and that Excel's objects are let go of before
// it can go: never by its entry point, under the loader lock.
void checkUnloading(const Server& server) {
    DllCopy copy(server, L"lxt2-unload");
    CHECK(copy.made());
    Server other = loadServer(copy.path());
    CHECK(other.dll);
    if (!other.dll) return;

    // A host that lets go of the add-in without disconnecting it: Excel's
    // application goes with our last object.
    FakeObject excel(true);
    {
        auto connect = makeConnect(other);
        CHECK(connect && connect->OnConnection(&excel, ext_cm_AfterStartup, nullptr, nullptr) == S_OK);
        CHECK(excel.references > 1);
        CHECK(other.canUnloadNow() == S_FALSE);
    }
    CHECK(excel.references == 1);
    CHECK(other.canUnloadNow() == S_OK);

    // A host that frees the library while it still holds our object: the
    // entry point leaves Excel's objects alone rather than call into them.
    FakeObject held(true);
    auto connect = makeConnect(other);
    CHECK(connect && connect->OnConnection(&held, ext_cm_AfterStartup, nullptr, nullptr) == S_OK);
    (void)connect.detach();
    unloading = true;
    other.dll.reset();
    unloading = false;
    CHECK(excel.releasesWhileUnloading == 0 && held.releasesWhileUnloading == 0);
}

} // namespace lxt2test
