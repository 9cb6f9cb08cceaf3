#pragma once
// The resources of LXT2.dll itself, found by type name and numeric id.
#include "com/Handles.h"

#include "platform/files/Resources.h"

#include <string>

namespace lexitally::com {

class ModuleResources : public platform::files::Resources {
public:
    explicit ModuleResources(HMODULE module) : module_(module) {}
    std::string load(const std::u16string& type, int id) override;

private:
    HMODULE module_;
};

} // namespace lexitally::com
