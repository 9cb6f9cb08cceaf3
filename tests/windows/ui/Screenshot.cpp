#include "Screenshot.h"

#include "platform/win32/Handles.h"

#include <cstdint>
#include <cstdio>

namespace uitest {

using platform::win32::Selected;
using platform::win32::UniqueBitmap;
using platform::win32::UniqueDc;
using platform::win32::WindowDc;

Picture capture(HWND window) {
    Picture pic;
    RECT r{};
    if (!GetWindowRect(window, &r)) return pic;
    const int w = r.right - r.left, h = r.bottom - r.top;
    WindowDc screen(nullptr);
    UniqueDc memory(CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), w, h));
    if (!memory || !bitmap) return pic;
    {
        Selected into(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> raw(static_cast<size_t>(w) * h);
    if (!GetDIBits(memory.get(), bitmap.get(), 0, h, raw.data(), &info, DIB_RGB_COLORS)) return pic;
    pic.width = w;
    pic.height = h;
    pic.pixels.reserve(raw.size());
    for (uint32_t bgra : raw)
        pic.pixels.push_back(RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF));
    return pic;
}

bool saveBmp(const Picture& pic, const std::wstring& path) {
    if (pic.empty()) return false;
    const uint32_t rowBytes = (static_cast<uint32_t>(pic.width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(pic.height);
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER head{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof head;
    file.bfSize = file.bfOffBits + dataBytes;
    head.biSize = sizeof head;
    head.biWidth = pic.width;
    head.biHeight = pic.height; // bottom row first, as viewers expect
    head.biPlanes = 1;
    head.biBitCount = 24;
    head.biCompression = BI_RGB;
    head.biSizeImage = dataBytes;
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&head, sizeof head, 1, out) == 1;
    std::vector<uint8_t> row(rowBytes, 0);
    for (int y = pic.height - 1; ok && y >= 0; --y) {
        for (int x = 0; x < pic.width; ++x) {
            COLORREF c = pic.at(x, y);
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
        ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
    }
    return std::fclose(out) == 0 && ok;
}

} // namespace uitest
