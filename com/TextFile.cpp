#include "com/TextFile.h"

#include "com/Handles.h"

#include <vector>

namespace lexitally::com {

std::wstring readTextFile(const std::wstring& fileName) {
    win::unique_handle file(CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        (void)file.release();
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
        throw win::HResultError(HRESULT_FROM_WIN32(error), "the file could not be opened");
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) throw win::HResultError(HRESULT_FROM_WIN32(GetLastError()), "no file size");
    if (size.QuadPart > 0x7FFFFFFF) throw win::HResultError(E_OUTOFMEMORY, "the file is too large");
    std::vector<char> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        throw win::HResultError(HRESULT_FROM_WIN32(GetLastError()), "the file could not be read");
    bytes.resize(read);
    if (bytes.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

} // namespace lexitally::com
