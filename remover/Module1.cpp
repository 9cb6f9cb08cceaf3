#include "remover/Module1.h"

#include "addin/Resume.h"

#include "registry/RegistryApi.h"
#include "registry/cRegistry.h"

namespace remover {

namespace {

std::u16string excelKey(const std::u16string& version, const std::u16string& app, const char16_t* leaf) {
    return u"software\\microsoft\\office\\" + version + u"\\" + app + leaf;
}

} // namespace

void removeFromOpenList(const std::u16string& version, const std::u16string& app, const std::u16string& quotedPath) {
    // Whatever fails inside ends the procedure without a word.
    addin::step([&] {
        registry::cRegistry reg;
        reg.ClassKey(registry::api::HKEY_CURRENT_USER);
        reg.SectionKey(excelKey(version, app, u"\\options"));
        if (!reg.KeyExists()) return;
        std::vector<std::u16string> names;
        std::int32_t count = 0;
        if (!reg.EnumerateValues(names, count)) return;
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
        reg.ClassKey(registry::api::HKEY_CURRENT_USER);
        reg.SectionKey(excelKey(version, app, u"\\Add-in Manager"));
        reg.ValueKey(path);
        if (!reg.KeyExists()) return;
        std::vector<std::u16string> names;
        std::int32_t count = 0;
        if (!reg.EnumerateValues(names, count)) return;
        for (const auto& name : names) {
            if (name == path) {
                reg.DeleteValue();
                return;
            }
        }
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
