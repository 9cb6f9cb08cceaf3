#pragma once
// The vendor's web site: one address, kept as the string value "Site" under
// HKEY_CURRENT_USER\Software\Lexitally, to which the pages' paths are
// appended.
#include <string>

namespace addin {

// Used when the setting is absent, empty or not a text.
extern const std::u16string builtInSite;

// The site's address without a trailing slash.
std::u16string siteAddress();

// The address of a page of the site; the path starts with "/".
std::u16string sitePage(const std::u16string& path);

// The vendor's contact e-mail address: "support@" and the site's host name
// without its "www.", so that a site set in the registry brings its own.
std::u16string contactAddress();

} // namespace addin
