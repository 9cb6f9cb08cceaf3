#include "platform/win32/WindowsShell.h"

#include "com/Handles.h"

#include <windows.h>

#include <shellapi.h>

namespace platform::win32 {

// The wide entry point: a site address set in the registry may hold
// characters the ANSI code page lacks, and for any other address it does
// what the ANSI one does.
void WindowsShell::openUrl(void* owner, const std::u16string& url) {
    ShellExecuteW(static_cast<HWND>(owner), L"Open", lexitally::win::wide(url).c_str(), L"", L"", SW_SHOWNORMAL);
}

} // namespace platform::win32
