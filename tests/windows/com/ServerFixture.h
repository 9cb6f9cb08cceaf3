#pragma once
// Loading LXT2.dll by path and the registry work around it that the COM
// tests share.
#include "com/Handles.h"

#include <string>

namespace lxt2test {

// A path given on the command line: Unix paths (from CMake) become Wine's Z:
// drive.
std::wstring windowsPath(const char* path);

struct Server {
    lexitally::win::unique_hmodule dll;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* registerServer)() = nullptr;
    HRESULT(STDAPICALLTYPE* unregisterServer)() = nullptr;
    // Path of the loaded file and its folder.
    std::wstring path;
    std::wstring folder;
};

// Empty dll when the library or one of its four exports is missing.
Server loadServer(const std::wstring& path);

// A copy of the DLL alone in a temporary folder of its own, removed again
// with this object. Loaded by its path it is a library apart from the one
// under test, so FreeLibrary really unloads it.
class DllCopy {
public:
    DllCopy(const Server& server, const wchar_t* folderName);
    ~DllCopy();
    DllCopy(const DllCopy&) = delete;
    DllCopy& operator=(const DllCopy&) = delete;
    bool made() const { return made_; }
    const std::wstring& path() const { return path_; }

private:
    std::wstring folder_, path_;
    bool made_ = false;
};

// Wine resolves ProgIDs and class ids from the machine's classes only (its
// bug 14771), so a Wine run copies our per-user class keys there and
// removes them again afterwards.
void copyClassesToMachine();
void removeMachineCopies();

std::wstring guidText(REFGUID guid);

// Class keys below Software\Classes that registration writes.
const wchar_t* const* ourClassKeys();

} // namespace lxt2test
