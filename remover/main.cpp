// LXT2AD.exe: run when the add-in is uninstalled, with the add-in's full
// path as its whole command line. It takes the path out of Excel's add-in
// lists, then says so and offers the contact page.
#include "com/Handles.h"
#include "registry/cRegistry.h"
#include "remover/CommandLine.h"
#include "remover/Form1Window.h"
#include "remover/Module1.h"

#include <objbase.h>
#include <windows.h>

namespace {

// The picture loader and the shell want COM on this thread.
class ComApartment {
public:
    ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (ok_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool ok_;
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    try {
        registry::cRegistry::setDeliverableName(u"LXT2AD.exe");
        const std::u16string addinPath = remover::argumentsOf(reinterpret_cast<const char16_t*>(GetCommandLineW()));
        remover::removeAddinEntries(addinPath);
        ComApartment com;
        return remover::showForm1(instance, addinPath, show);
    } catch (...) {
        return 1;
    }
}
