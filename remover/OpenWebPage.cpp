#include "remover/OpenWebPage.h"

#include <shellapi.h>
#include <vector>

namespace remover {

void openWebPage(HWND window, const std::u16string& url) {
    // The "A" entry point takes the address in the ANSI code page.
    const auto* wide = reinterpret_cast<const wchar_t*>(url.c_str());
    int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    std::vector<char> ansi(static_cast<size_t>(size));
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi.data(), size, nullptr, nullptr) != size) return;
    ShellExecuteA(window, "Open", ansi.data(), "", "", SW_SHOWNORMAL);
}

} // namespace remover
