#include "com/WindowsFiles.h"

#include "host/HostError.h"
#include "host/com/ComError.h"
#include "host/com/Dispatch.h"

namespace lexitally::com {

namespace {

// "cannot open C:\...\LXT2.txt: The system cannot find the file specified."
win::HResultError failure(HRESULT hr, const char* what, const std::wstring& path, std::string reason = {}) {
    if (reason.empty()) reason = systemMessage(hr);
    if (reason.empty()) reason = "error " + std::to_string(static_cast<unsigned long>(hr));
    return win::HResultError(hr, std::string(what) + " " + win::narrow(path) + ": " + reason);
}

win::HResultError lastError(const char* what, const std::wstring& path) {
    return failure(HRESULT_FROM_WIN32(GetLastError()), what, path);
}

// A failed call of the file system object: the system's words for its code
// where the system has them, else the object's own description (its codes
// are VB's, which the system doesn't know).
win::HResultError objectFailure(const host::HostError& e, const char* what, const std::wstring& path) {
    HRESULT hr = host::com::errorResult(e.number());
    return failure(hr, what, path, systemMessage(hr).empty() ? e.what() : std::string());
}

} // namespace

std::string systemMessage(HRESULT hr) {
    // The system's table knows Win32 codes by their own number.
    DWORD code = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<DWORD>(hr);
    win::unique_local_text buffer;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    std::wstring text(buffer ? buffer.get() : L"", buffer ? n : 0);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return win::narrow(text);
}

std::string readFileBytes(const std::wstring& path) {
    win::unique_handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        (void)file.release();
        throw lastError("cannot open", path);
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr)) throw lastError("cannot read", path);
        if (read == 0) return bytes;
        bytes.append(chunk, read);
    }
}

std::string WindowsFiles::readBytes(const std::u16string& path) { return readFileBytes(win::wide(path)); }

void WindowsFiles::writeUnicodeLine(const std::u16string& path, const std::u16string& text) {
    const std::wstring file = win::wide(path);
    try {
        auto fso = host::com::createObject(u"Scripting.FileSystemObject");
        // Overwrite, Unicode: the byte order mark FF FE, then UTF-16LE.
        auto stream = host::com::asObject(fso.call(u"CreateTextFile", path, true, true));
        stream.invoke(u"WriteLine", text);
        stream.invoke(u"Close");
    } catch (const host::HostError& e) {
        throw objectFailure(e, "cannot write", file);
    }
}

void WindowsFiles::moveReplacing(const std::u16string& from, const std::u16string& to) {
    if (!MoveFileExW(win::wide(from).c_str(), win::wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw lastError("cannot replace", win::wide(to));
}

void WindowsFiles::removeQuietly(const std::u16string& path) noexcept { DeleteFileW(win::wide(path).c_str()); }

} // namespace lexitally::com
