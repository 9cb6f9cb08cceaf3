#pragma once
// Opening a web page in the user's default browser, as the Windows shell
// does it for the verb "Open".
#include <string>
#include <vector>

namespace platform::shell {

class Shell {
public:
    virtual ~Shell() = default;
    // Hands the URL to the shell with the verb "Open", no parameters, no
    // directory, shown normally. owner: the window the shell may parent its
    // own messages to, or null. The outcome is not reported: a page that
    // cannot be opened is the shell's own matter.
    virtual void openUrl(void* owner, const std::u16string& url) = 0;
};

// Where nothing may be opened (the command-line counter).
class NoShell : public Shell {
public:
    void openUrl(void* owner, const std::u16string& url) override;
};

// Keeps every request instead of opening it: the tests.
class RecordingShell : public Shell {
public:
    struct Request {
        void* owner;
        std::u16string url;
    };
    void openUrl(void* owner, const std::u16string& url) override;

    std::vector<Request> requests;
};

} // namespace platform::shell
