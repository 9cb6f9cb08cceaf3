#pragma once
// The window system on Windows: real dialogs drawn from the window models,
// modal, with their message loop; DoEvents pumps the thread's messages.
#include "platform/ui/Ui.h"

#include <memory>
#include <windows.h>

namespace platform::win32 {

// module: the add-in DLL's instance (icons, bitmaps).
std::shared_ptr<platform::ui::Ui> makeUi(HINSTANCE module);

} // namespace platform::win32
