#include "remover/Module1.h"

#include "addin/Resume.h"

#include "registry/RegistryApi.h"
#include "registry/cRegistry.h"

#include <algorithm>

namespace remover {

namespace {

// Points reg at one of Excel's keys of the current user and lists the names
// of its values; false when the key is missing or cannot be listed.
bool listValues(registry::cRegistry& reg, const std::u16string& version, const std::u16string& app,
                const char16_t* leaf, std::vector<std::u16string>& names) {
    reg.ClassKey(registry::api::HKEY_CURRENT_USER);
    reg.SectionKey(u"software\\microsoft\\office\\" + version + u"\\" + app + leaf);
    std::int32_t count = 0;
    return reg.KeyExists() && reg.EnumerateValues(names, count);
}

} // namespace

void removeFromOpenList(const std::u16string& version, const std::u16string& app, const std::u16string& quotedPath) {
    // Whatever fails inside ends the procedure without a word.
    addin::step([&] {
        registry::cRegistry reg;
        std::vector<std::u16string> names;
        if (!listValues(reg, version, app, u"\\options", names)) return;
        for (const auto& name : names) {
            reg.ValueKey(name);
            if (registry::textOf(reg.Value()) == quotedPath) {
                reg.DeleteValue();
                return;
            }
        }
    });
}

void removeFromAddinManager(const std::u16string& version, const std::u16string& app, const std::u16string& path) {
    // Whatever fails inside ends the procedure without a word.
    addin::step([&] {
        registry::cRegistry reg;
        std::vector<std::u16string> names;
        if (!listValues(reg, version, app, u"\\Add-in Manager", names)) return;
        if (std::find(names.begin(), names.end(), path) == names.end()) return;
        reg.ValueKey(path);
        reg.DeleteValue();
    });
}

const std::vector<std::u16string>& openListVersions() {
    static const std::vector<std::u16string> versions{u"16.0", u"15.0", u"14.0", u"12.0", u"11.0", u"10.0", u"9.0"};
    return versions;
}

const std::vector<std::u16string>& addinManagerVersions() {
    static const std::vector<std::u16string> versions{u"16.0", u"15.0", u"14.0", u"12.0"};
    return versions;
}

void removeAddinEntries(const std::u16string& addinPath) {
    const std::u16string quoted = u"\"" + addinPath + u"\"";
    for (const auto& v : openListVersions())
        removeFromOpenList(v, u"Excel", quoted);
    for (const auto& v : addinManagerVersions())
        removeFromAddinManager(v, u"Excel", addinPath);
}

} // namespace remover
