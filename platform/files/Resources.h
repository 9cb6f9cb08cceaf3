#pragma once
// The add-in's own resources, read by type and numeric id.
#include <map>
#include <string>
#include <utility>

namespace platform::files {

class Resources {
public:
    virtual ~Resources() = default;
    // The resource's bytes; throws HostError 326 when there is none.
    virtual std::string load(const std::u16string& type, int id) = 0;
};

// Resources kept in a table: the command-line counter has none of its own,
// and tests put theirs here.
class ResourceTable : public Resources {
public:
    std::map<std::pair<std::u16string, int>, std::string> entries;
    std::string load(const std::u16string& type, int id) override;
};

// VB's error for a resource that is not there (326).
[[noreturn]] void raiseResourceNotFound(int id);

} // namespace platform::files
