#pragma once
// Loading LXT2.dll by path and the registry work around it that the COM
// tests share.
#include "com/Handles.h"

#include <string>
#include <vector>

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

// A new Connect object of the loaded library; empty when it cannot be made.
lexitally::win::com_ptr<IDispatch> createConnect(const Server& server);

// A copy of the DLL alone in a temporary folder of its own, the add-in
// folder of that copy; the folder goes again with this object, with whatever
// a test put into it. Loaded by its path it is a library apart from the one
// under test, so FreeLibrary really unloads it.
class DllCopy {
public:
    DllCopy(const Server& server, const wchar_t* folderName);
    ~DllCopy();
    DllCopy(const DllCopy&) = delete;
    DllCopy& operator=(const DllCopy&) = delete;
    bool made() const { return made_; }
    const std::wstring& path() const { return path_; }
    const std::wstring& folder() const { return folder_; }
    // The path of a file beside the copy.
    std::wstring file(const wchar_t* name) const { return folder_ + L"\\" + name; }

private:
    std::wstring folder_, path_;
    bool made_ = false;
};

// Creates or replaces a file with these bytes.
bool writeFile(const std::wstring& path, const std::string& bytes);
// A file's bytes; "(missing)" when it cannot be read.
std::string readBytes(const std::wstring& path);

// Wine resolves ProgIDs and class ids from the machine's classes only (its
// bug 14771), so a Wine run copies our per-user class keys there and
// removes them again afterwards.
void copyClassesToMachine();
void removeMachineCopies();

std::wstring guidText(REFGUID guid);

// Invokes a member by name, as Office and VB do; the arguments in call
// order. The result and the exception details are the caller's to look at.
HRESULT invoke(IDispatch* dispatch, const wchar_t* member, WORD flags, std::vector<VARIANT> args, VARIANT* result,
               EXCEPINFO* exception);

// The strings an Invoke's exception details hand over to the caller.
struct Exception {
    EXCEPINFO info{};
    Exception() = default;
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;
    ~Exception() {
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
    std::wstring description() const { return info.bstrDescription ? std::wstring(info.bstrDescription) : L""; }
};

// One member called by name: its outcome, result and error code.
struct Call {
    HRESULT hr = E_FAIL;
    SCODE scode = S_OK;
    std::wstring description;
    lexitally::win::unique_variant result;
    std::wstring text() const {
        return V_VT(result.get()) == VT_BSTR ? std::wstring(V_BSTR(result.get()), SysStringLen(V_BSTR(result.get())))
                                             : L"(not a text)";
    }
};

Call call(IDispatch* dispatch, const wchar_t* name, std::vector<VARIANT> args);

// Class keys below Software\Classes that registration writes.
const wchar_t* const* ourClassKeys();

} // namespace lxt2test
