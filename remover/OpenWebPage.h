#pragma once
// Opens a web page with the shell, as the removal program's feedback button
// does. A local seam until the shared shell layer exists.
#include <string>
#include <windows.h>

namespace remover {

// ShellExecuteA with the verb "Open"; the outcome is not examined.
void openWebPage(HWND window, const std::u16string& url);

} // namespace remover
