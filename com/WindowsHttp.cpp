#include "com/WindowsHttp.h"

#include "host/com/Dispatch.h"

namespace lexitally::com {

platform::http::Response ServerXmlHttp::get(const std::u16string& url) {
    auto request = host::com::createObject(u"MSXML2.ServerXMLHTTP");
    // Synchronous: the call waits for the answer.
    request.invoke(u"open", u"GET", url, false);
    request.invoke(u"send", u"");
    platform::http::Response response;
    response.status = host::com::asInt(request.get(u"status"));
    response.text = host::com::asText(request.get(u"responseText"));
    return response;
}

} // namespace lexitally::com
