#pragma once
// A folder of this process's own for the files a target hands to the code
// under test, in memory when /dev/shm is there. Several fuzzers may run at
// once, each in its own process.
#include <filesystem>
#include <string_view>

namespace fuzzing {

class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Writes the bytes to a file of the folder and gives its path.
    std::filesystem::path write(const char* name, std::string_view bytes) const;

private:
    std::filesystem::path folder_;
};

} // namespace fuzzing
