#include "fuzz/Scratch.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace fuzzing {

namespace fs = std::filesystem;

Scratch::Scratch() {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    folder_ = base / ("lexitally-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
}

Scratch::~Scratch() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

fs::path Scratch::write(const char* name, std::string_view bytes) const {
    fs::path file = folder_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A fuzzer that cannot write its input tests nothing: stop at once.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
    return file;
}

} // namespace fuzzing
