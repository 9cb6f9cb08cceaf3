#include "ServerFixture.h"

#include "com/LXT2.h"

#include <vector>

namespace lxt2test {

using namespace lexitally::win;

std::wstring windowsPath(const char* path) {
    std::wstring out = widen(path);
    if (!out.empty() && out[0] == L'/') out = L"Z:" + out;
    for (auto& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

Server loadServer(const std::wstring& path) {
    Server s;
    s.dll.reset(LoadLibraryW(path.c_str()));
    if (!s.dll) return s;
    auto get = [&](const char* name) { return GetProcAddress(s.dll.get(), name); };
    s.canUnloadNow = reinterpret_cast<decltype(s.canUnloadNow)>(reinterpret_cast<void*>(get("DllCanUnloadNow")));
    s.getClassObject = reinterpret_cast<decltype(s.getClassObject)>(reinterpret_cast<void*>(get("DllGetClassObject")));
    s.registerServer = reinterpret_cast<decltype(s.registerServer)>(reinterpret_cast<void*>(get("DllRegisterServer")));
    s.unregisterServer =
        reinterpret_cast<decltype(s.unregisterServer)>(reinterpret_cast<void*>(get("DllUnregisterServer")));
    if (!s.canUnloadNow || !s.getClassObject || !s.registerServer || !s.unregisterServer) {
        s.dll.reset();
        return s;
    }
    std::wstring full(MAX_PATH, L'\0');
    full.resize(GetModuleFileNameW(s.dll.get(), full.data(), MAX_PATH));
    s.path = full;
    s.folder = full.substr(0, full.find_last_of(L'\\'));
    return s;
}

com_ptr<IDispatch> createConnect(const Server& server) {
    com_ptr<IClassFactory> factory;
    com_ptr<IDispatch> connect;
    if (server.getClassObject(CLSID_Connect, IID_IClassFactory, factory.put_void()) == S_OK)
        factory->CreateInstance(nullptr, IID_IDispatch, connect.put_void());
    return connect;
}

DllCopy::DllCopy(const Server& server, const wchar_t* folderName) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + folderName + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    path_ = folder_ + L"\\LXT2.dll";
    made_ = CopyFileW(server.path.c_str(), path_.c_str(), FALSE);
}

DllCopy::~DllCopy() {
    // One level deep: files, read-only ones too, and empty folders.
    struct Search {
        HANDLE handle;
        ~Search() {
            if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
        }
    };
    WIN32_FIND_DATAW entry{};
    Search find{FindFirstFileW((folder_ + L"\\*").c_str(), &entry)};
    if (find.handle != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder_ + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(path.c_str());
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find.handle, &entry));
    }
    RemoveDirectoryW(folder_.c_str());
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
    unique_handle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        (void)file.release();
        return false;
    }
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::string readBytes(const std::wstring& path) {
    unique_handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        (void)file.release();
        return "(missing)";
    }
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    return bytes;
}

HRESULT invoke(IDispatch* dispatch, const wchar_t* member, WORD flags, std::vector<VARIANT> args, VARIANT* result,
               EXCEPINFO* exception) {
    LPOLESTR name = const_cast<LPOLESTR>(member);
    DISPID id = 0;
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    UINT argError = 0;
    return dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, exception, &argError);
}

Call call(IDispatch* dispatch, const wchar_t* name, std::vector<VARIANT> args) {
    Call c;
    Exception exception;
    c.hr = invoke(dispatch, name, DISPATCH_METHOD, std::move(args), c.result.get(), &exception.info);
    c.scode = exception.info.scode;
    c.description = exception.description();
    return c;
}

std::wstring guidText(REFGUID guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

const wchar_t* const* ourClassKeys() {
    static const std::wstring keys[] = {L"CLSID\\" + guidText(CLSID_Connect), L"CLSID\\" + guidText(CLSID_cbLXT2),
                                        L"Lexitally.Connect"};
    static const wchar_t* const list[] = {keys[0].c_str(), keys[1].c_str(), keys[2].c_str(), nullptr};
    return list;
}

void copyClassesToMachine() {
    for (auto key = ourClassKeys(); *key; ++key) {
        std::wstring path = std::wstring(L"Software\\Classes\\") + *key;
        unique_hkey from, to;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, from.put()) != ERROR_SUCCESS) continue;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, to.put(),
                            nullptr) != ERROR_SUCCESS)
            continue;
        RegCopyTreeW(from.get(), nullptr, to.get());
    }
}

void removeMachineCopies() {
    for (auto key = ourClassKeys(); *key; ++key)
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\Classes\\") + *key).c_str());
}

} // namespace lxt2test
