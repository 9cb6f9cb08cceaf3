#include "tests/support/ScratchFolder.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace testbooks {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& prefix) {
    const fs::path base = fs::temp_directory_path();
    std::random_device random;
    // create_directory makes the folder only where none was: whoever gets
    // true owns it.
    for (int tries = 0; tries < 100; ++tries) {
        fs::path candidate = base / (prefix + "-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("no free folder name under " + base.string());
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

} // namespace testbooks
