// The DLL's four exports and its entry point; each forwards to the server.
#include "com/ClassFactory.h"
#include "com/ComEntry.h"
#include "com/Registration.h"
#include "com/Server.h"

using namespace lexitally;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        com::setModule(instance);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        com::releaseAddinState(reserved != nullptr);
    }
    return TRUE;
}

extern "C" {

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) { return com::getClassObject(clsid, iid, out); }

STDAPI DllCanUnloadNow() { return com::canUnloadNow() ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    HRESULT hr = com::comEntry([] {
        com::registerServer();
        return S_OK;
    });
    // Half a registration is worse than none.
    if (FAILED(hr))
        com::comEntry([] {
            com::unregisterServer();
            return S_OK;
        });
    return hr;
}

STDAPI DllUnregisterServer() {
    return com::comEntry([] {
        com::unregisterServer();
        return S_OK;
    });
}

} // extern "C"
