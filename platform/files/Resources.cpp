#include "platform/files/Resources.h"

#include "host/HostError.h"

namespace platform::files {

void raiseResourceNotFound(int id) {
    throw host::HostError(326, "Resource with identifier '" + std::to_string(id) + "' not found");
}

std::string ResourceTable::load(const std::u16string& type, int id) {
    auto it = entries.find({type, id});
    if (it == entries.end()) raiseResourceNotFound(id);
    return it->second;
}

} // namespace platform::files
