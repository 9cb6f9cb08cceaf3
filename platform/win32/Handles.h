#pragma once
// Owners for the window-system handles the windows use. COM owners live with
// the COM code; these are plain Win32.
#include <utility>
#include <windows.h>

namespace platform::win32 {

template <class H, auto Close> class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(H h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, nullptr));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    H get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    H release() { return std::exchange(h_, nullptr); }
    void reset(H h = nullptr) {
        if (h_) Close(h_);
        h_ = h;
    }

private:
    H h_ = nullptr;
};

namespace detail {
inline void destroyWindow(HWND h) { ::DestroyWindow(h); }
inline void deleteObject(HGDIOBJ h) { ::DeleteObject(h); }
inline void destroyIcon(HICON h) { ::DestroyIcon(h); }
inline void deleteDc(HDC h) { ::DeleteDC(h); }
} // namespace detail

using UniqueHwnd = UniqueHandle<HWND, detail::destroyWindow>;
using UniqueFont = UniqueHandle<HFONT, detail::deleteObject>;
using UniqueBrush = UniqueHandle<HBRUSH, detail::deleteObject>;
using UniqueBitmap = UniqueHandle<HBITMAP, detail::deleteObject>;
using UniqueIcon = UniqueHandle<HICON, detail::destroyIcon>;
using UniqueDc = UniqueHandle<HDC, detail::deleteDc>;

// A DC from GetDC, given back to its window.
class WindowDc {
public:
    explicit WindowDc(HWND w) : w_(w), dc_(::GetDC(w)) {}
    ~WindowDc() {
        if (dc_) ::ReleaseDC(w_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND w_;
    HDC dc_;
};

// A GDI object selected into a DC for a scope.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
    ~Selected() { ::SelectObject(dc_, old_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace platform::win32
