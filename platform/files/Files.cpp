#include "platform/files/Files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace platform::files {

namespace {

std::filesystem::path pathOf(const std::u16string& path) { return std::filesystem::path(path); }

// The system would stop reading a name at its first NUL, and so find another
// file than the one named.
bool malformed(const std::u16string& path) { return path.empty() || path.find(u'\0') != std::u16string::npos; }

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

// A name that cannot even be converted (a lone surrogate) is malformed too.
PathKind StandardFiles::kindOf(const std::u16string& path) noexcept {
    if (malformed(path)) return PathKind::none;
    try {
        std::error_code ec;
        auto status = std::filesystem::status(pathOf(path), ec);
        if (ec || !std::filesystem::exists(status)) return PathKind::none;
        return std::filesystem::is_directory(status) ? PathKind::directory : PathKind::file;
    } catch (...) {
        return PathKind::none;
    }
}

bool StandardFiles::ordinaryFileMatches(const std::u16string& name) noexcept {
    if (malformed(name)) return false;
    try {
        std::error_code ec;
        return std::filesystem::is_regular_file(pathOf(name), ec);
    } catch (...) {
        return false;
    }
}

void StandardFiles::writeBytes(const std::u16string& path, const std::string& bytes) {
    if (malformed(path)) throw failure("cannot create", path);
    // Opened in place when it is there, so nothing beyond the bytes is cut.
    std::fstream out(pathOf(path), std::ios::in | std::ios::out | std::ios::binary);
    if (!out.is_open()) out.open(pathOf(path), std::ios::out | std::ios::binary);
    if (!out.is_open()) throw failure("cannot create", path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw failure("cannot write", path);
}

} // namespace platform::files
