#include "addin/Site.h"

#include "registry/RegistryApi.h"
#include "registry/cRegistry.h"

#include <variant>

namespace addin {

const std::u16string builtInSite = u"https://www.lexitally.com";

std::u16string siteAddress() {
    std::u16string site;
    try {
        registry::cRegistry reg;
        reg.ClassKey(registry::api::HKEY_CURRENT_USER);
        reg.SectionKey(u"Software\\Lexitally");
        reg.ValueKey(u"Site");
        registry::Variant v = reg.Value();
        if (const auto* text = std::get_if<std::u16string>(&v)) site = *text;
    } catch (...) {
        site.clear();
    }
    while (!site.empty() && site.back() == u'/')
        site.pop_back();
    return site.empty() ? builtInSite : site;
}

std::u16string sitePage(const std::u16string& path) { return siteAddress() + path; }

std::u16string contactAddress() {
    std::u16string host = siteAddress();
    if (auto scheme = host.find(u"://"); scheme != std::u16string::npos) host.erase(0, scheme + 3);
    host = host.substr(0, host.find_first_of(u"/?#"));
    if (auto at = host.rfind(u'@'); at != std::u16string::npos) host.erase(0, at + 1);
    host = host.substr(0, host.find(u':'));
    if (host.size() > 4 && (host.starts_with(u"www.") || host.starts_with(u"WWW."))) host.erase(0, 4);
    return u"support@" + host;
}

} // namespace addin
