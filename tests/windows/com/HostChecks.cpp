#include "HostChecks.h"

#include "Check.h"
#include "FakeHost.h"

#include "com/LXT2.h"

#include <vector>

namespace lxt2test {

using namespace lexitally::win;

namespace {

com_ptr<IDTExtensibility2> makeConnect(const Server& server) {
    com_ptr<IClassFactory> factory;
    com_ptr<IDTExtensibility2> connect;
    if (server.getClassObject(CLSID_Connect, IID_IClassFactory, factory.put_void()) == S_OK)
        factory->CreateInstance(nullptr, IID_IDTExtensibility2, connect.put_void());
    return connect;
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

} // namespace lxt2test
