#include "ResourceFiles.h"

#include <fstream>
#include <iterator>

namespace resources_test {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readResource(const std::string& relative) {
    return readBytes(std::string(LEXITALLY_SOURCE_DIR "/resources/") + relative);
}

} // namespace resources_test
