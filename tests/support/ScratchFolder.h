#pragma once
// A folder of a test's own under the temporary folder. ctest runs every test
// in a process of its own, and other runs of the suite (other build flavours,
// other work trees) may run at the same time: a fixed or counted name would
// be shared, and one test would empty another's folder.
#include <filesystem>
#include <string>

namespace testbooks {

class ScratchFolder {
public:
    // Made afresh as prefix-<random>; a name already taken is never reused.
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace testbooks
