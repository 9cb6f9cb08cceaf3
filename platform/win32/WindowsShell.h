#pragma once
// The shell on Windows: ShellExecute with the verb "Open".
#include "platform/shell/Shell.h"

namespace platform::win32 {

class WindowsShell : public platform::shell::Shell {
public:
    void openUrl(void* owner, const std::u16string& url) override;
};

} // namespace platform::win32
