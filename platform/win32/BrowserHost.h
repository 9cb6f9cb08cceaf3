#pragma once
// The system's WebBrowser control, in place inside a child window of ours:
// OLE in-place activation with a client site of our own.
#include <memory>
#include <string>
#include <windows.h>

namespace platform::win32 {

class BrowserHost {
public:
    // The control filling `container`, active in place; null when the system
    // cannot make it or has no engine to show pages with.
    static std::unique_ptr<BrowserHost> create(HWND container);
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    // Starts loading the page; false when the control refuses.
    bool navigate(const std::u16string& url);
    // Follows the container's new client area.
    void resize();

    struct Parts;

private:
    explicit BrowserHost(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

} // namespace platform::win32
