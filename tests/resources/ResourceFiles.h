#pragma once
// The shipped resource files, read from the source tree.
#include <string>

namespace resources_test {

// The bytes of resources/<relative>; empty when the file cannot be read.
std::string readResource(const std::string& relative);

// The bytes of any file; empty when it cannot be read.
std::string readBytes(const std::string& path);

} // namespace resources_test
