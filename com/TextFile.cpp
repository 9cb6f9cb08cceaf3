#include "com/TextFile.h"

#include "com/WindowsFiles.h"

namespace lexitally::com {

std::wstring readTextFile(const std::wstring& fileName) {
    std::string bytes = readFileBytes(fileName);
    if (bytes.empty()) return {};
    if (bytes.size() > 0x7FFFFFFF) throw win::HResultError(E_OUTOFMEMORY, "the file is too large");
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

} // namespace lexitally::com
