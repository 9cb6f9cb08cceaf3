#include "platform/files/Files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace platform::files {

namespace {

std::filesystem::path pathOf(const std::u16string& path) { return std::filesystem::path(path); }

std::runtime_error failure(const char* what, const std::u16string& path) {
    return std::runtime_error(std::string(what) + " " + pathOf(path).string());
}

} // namespace

std::string StandardFiles::readBytes(const std::u16string& path) {
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) throw failure("cannot open", path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw failure("cannot read", path);
    return bytes;
}

void StandardFiles::writeUnicodeLine(const std::u16string& path, const std::u16string& text) {
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    if (!out) throw failure("cannot create", path);
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + 2 * text.size() + 4);
    for (char16_t c : text + u"\r\n") {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw failure("cannot write", path);
}

void StandardFiles::moveReplacing(const std::u16string& from, const std::u16string& to) {
    std::error_code ec;
    std::filesystem::rename(pathOf(from), pathOf(to), ec);
    if (ec) throw std::system_error(ec, "cannot replace " + pathOf(to).string());
}

void StandardFiles::removeQuietly(const std::u16string& path) noexcept {
    std::error_code ec;
    std::filesystem::remove(pathOf(path), ec);
}

} // namespace platform::files
