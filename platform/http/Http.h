#pragma once
// A synchronous HTTP GET, as the add-in's list download makes it.
#include <string>

namespace platform::http {

struct Response {
    long status = 0;     // the HTTP status code
    std::u16string text; // the body, decoded as text
};

class Http {
public:
    virtual ~Http() = default;
    // Waits for the answer. Throws when no answer comes: no network, a name
    // that does not resolve, a refused connection, a time-out.
    virtual Response get(const std::u16string& url) = 0;
};

// Where nothing may be downloaded (the command-line counter): every request
// fails.
class NoHttp : public Http {
public:
    Response get(const std::u16string& url) override;
};

} // namespace platform::http
