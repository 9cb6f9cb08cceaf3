#pragma once
// The error cRegistry raises: a number and a description like every host
// error, and the source that tells which deliverable raised it.
#include "host/HostError.h"

#include <string>

namespace registry {

class RegistryError : public host::HostError {
public:
    RegistryError(int number, std::string source, const std::string& description)
        : host::HostError(number, description, std::move(source)) {}
};

} // namespace registry
