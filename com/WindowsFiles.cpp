#include "com/WindowsFiles.h"

#include "host/HostError.h"
#include "host/com/ComError.h"
#include "host/com/Dispatch.h"

#include <algorithm>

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

struct FindCloser {
    void operator()(HANDLE h) const noexcept { FindClose(h); }
};
using unique_find = win::UniqueHandle<HANDLE, FindCloser>;

// The system would read a name only up to its first NUL, and so look at
// another file than the one named.
bool cutShort(const std::u16string& path) { return path.find(u'\0') != std::u16string::npos; }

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

platform::files::PathKind WindowsFiles::kindOf(const std::u16string& path) noexcept {
    using platform::files::PathKind;
    if (cutShort(path)) return PathKind::none;
    try {
        DWORD attributes = GetFileAttributesW(win::wide(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::none;
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::directory : PathKind::file;
    } catch (...) {
        return PathKind::none;
    }
}

bool WindowsFiles::ordinaryFileMatches(const std::u16string& name) noexcept {
    if (cutShort(name)) return false;
    try {
        WIN32_FIND_DATAW found{};
        HANDLE first = FindFirstFileW(win::wide(name).c_str(), &found);
        if (first == INVALID_HANDLE_VALUE) return false;
        unique_find search(first);
        const DWORD notOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        do {
            if (!(found.dwFileAttributes & notOrdinary)) return true;
        } while (FindNextFileW(search.get(), &found));
        return false;
    } catch (...) {
        return false;
    }
}

void WindowsFiles::writeBytes(const std::u16string& path, const std::string& bytes) {
    const std::wstring file = win::wide(path);
    if (cutShort(path)) throw failure(HRESULT_FROM_WIN32(ERROR_INVALID_NAME), "cannot create", file);
    // Opened in place when it is there, so nothing beyond the bytes is cut.
    win::unique_handle out(
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.get() == INVALID_HANDLE_VALUE) {
        (void)out.release();
        throw lastError("cannot create", file);
    }
    for (size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(out.get(), bytes.data() + done, chunk, &written, nullptr)) throw lastError("cannot write", file);
        done += written;
    }
}

} // namespace lexitally::com
