#pragma once
// The list download over MSXML2.ServerXMLHTTP, created by its ProgID and
// called late-bound, with the object's own time-outs.
#include "platform/http/Http.h"

namespace lexitally::com {

class ServerXmlHttp : public platform::http::Http {
public:
    // Throws host::HostError when any call fails: no answer.
    platform::http::Response get(const std::u16string& url) override;
};

} // namespace lexitally::com
