#include "com/ModuleResources.h"

namespace lexitally::com {

std::string ModuleResources::load(const std::u16string& type, int id) {
    // Numeric ids run from 1 to 65535; any other names no resource.
    if (id < 1 || id > 0xFFFF) platform::files::raiseResourceNotFound(id);
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), win::wide(type).c_str());
    if (!found) platform::files::raiseResourceNotFound(id);
    // A loaded resource lives as long as the module: nothing to free.
    HGLOBAL loaded = LoadResource(module_, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) {
        DWORD error = GetLastError();
        throw win::HResultError(error ? HRESULT_FROM_WIN32(error) : E_FAIL, "the resource could not be loaded");
    }
    return std::string(static_cast<const char*>(data), SizeofResource(module_, found));
}

} // namespace lexitally::com
