#pragma once
// A window's picture as the screen shows it, read back and saved as a .bmp.
#include <string>
#include <vector>
#include <windows.h>

namespace uitest {

struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels; // row-major, top row first

    COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool empty() const { return pixels.empty(); }
};

// The window with its frame, copied from the screen.
Picture capture(HWND window);
bool saveBmp(const Picture& picture, const std::wstring& path);

} // namespace uitest
