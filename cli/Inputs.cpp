#include "cli/Inputs.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace cli {

namespace fs = std::filesystem;

namespace {

// The length of the UTF-8 sequence at the start of s; 0 when it is not one,
// or is cut short.
size_t sequenceLength(std::string_view s) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
    if (n == 0 || s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) || (lead == 0xF0 && byte(1) < 0x90) ||
        (lead == 0xF4 && byte(1) > 0x8F))
        return 0;
    return n;
}

// cutAtEnd: the text may stop inside a sequence (the first bytes of a file).
bool isUtf8(std::string_view s, bool cutAtEnd) {
    while (!s.empty()) {
        size_t n = sequenceLength(s);
        if (n == 0) return cutAtEnd && s.size() < 4 && static_cast<unsigned char>(s[0]) >= 0xC2;
        s.remove_prefix(n);
    }
    return true;
}

bool isWorkbookName(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Excel's owner files (~$Book.xlsx) lie beside open workbooks and are no workbooks.
    return (ext == ".xlsx" || ext == ".xlsm" || ext == ".xltx" || ext == ".xltm") &&
           !p.filename().string().starts_with("~$");
}

std::string head(const std::string& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

// An OpenDocument package starts with its stored mimetype entry.
std::optional<std::string> openDocumentKind(std::string_view bytes) {
    constexpr std::string_view prefix = "application/vnd.oasis.opendocument.";
    if (bytes.size() < 38 + prefix.size() || bytes.substr(0, 4) != "PK\x03\x04" || bytes.substr(30, 8) != "mimetype")
        return std::nullopt;
    std::string_view mime = bytes.substr(38);
    if (!mime.starts_with(prefix)) return std::nullopt;
    mime.remove_prefix(prefix.size());
    if (mime.starts_with("spreadsheet")) return "an OpenDocument spreadsheet (.ods)";
    if (mime.starts_with("text")) return "an OpenDocument text (.odt)";
    if (mime.starts_with("presentation")) return "an OpenDocument presentation (.odp)";
    return "an OpenDocument file";
}

bool looksLikeText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true; // UTF-16 with its mark
    if (bytes.find('\0') != std::string_view::npos) return false;
    return isUtf8(bytes, true) || std::none_of(bytes.begin(), bytes.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
           });
}

} // namespace

StandardInput::~StandardInput() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

const std::string& StandardInput::path() {
    if (!path_.empty()) return path_;
    std::string pattern = (fs::temp_directory_path() / "lexitally-stdin-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error(std::string("cannot make a file for standard input: ") + std::strerror(errno));
    path_ = pattern;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        bool failed = n < 0;
        for (ssize_t done = 0; !failed && done < n;) {
            ssize_t w = ::write(fd, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            failed = w < 0;
            done += failed ? 0 : w;
        }
        if (failed) {
            int error = errno;
            ::close(fd);
            throw std::runtime_error(std::string("cannot copy standard input: ") + std::strerror(error));
        }
    }
    ::close(fd);
    return path_;
}

std::vector<Input> expandArguments(const std::vector<std::string>& arguments, bool recursive) {
    std::vector<Input> inputs;
    for (const auto& argument : arguments) {
        if (argument == "-") {
            inputs.push_back({"-", ""});
            continue;
        }
        std::error_code ec;
        if (!recursive || !fs::is_directory(argument, ec)) {
            inputs.push_back({argument, argument});
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator it(argument, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (isWorkbookName(it->path()) && it->is_regular_file(ec)) found.push_back(it->path().string());
        }
        // A folder that cannot be walked is reported as the file it is.
        if (ec) found.push_back(argument);
        std::sort(found.begin(), found.end());
        for (auto& path : found)
            inputs.push_back({path, path});
    }
    return inputs;
}

std::optional<std::string> refusal(const std::string& name, const std::string& path) {
    if (!isUtf8(name, false)) return "the file name is not valid UTF-8 (rename the file)";
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec) return std::nullopt; // the reader says "file not found" and the like
    if (fs::is_directory(status)) return "a folder (give --recursive to count the workbooks in it)";
    if (!fs::is_regular_file(status)) return std::nullopt;
    if (fs::file_size(path, ec) == 0 && !ec) return "an empty file, not a workbook";
    std::string bytes = head(path, 4096);
    if (auto kind = openDocumentKind(bytes)) return *kind + ", not an Excel workbook: save it as .xlsx first";
    // Zip archives, empty ones included, and compound files are the reader's.
    for (std::string_view magic :
         {std::string_view("PK\x03\x04"), std::string_view("PK\x05\x06"), std::string_view("\xD0\xCF\x11\xE0")}) {
        if (bytes.starts_with(magic)) return std::nullopt;
    }
    if (looksLikeText(bytes)) return "a text or CSV file, not a workbook";
    return std::nullopt;
}

std::string printableName(const std::string& name) {
    std::string out;
    std::string_view s = name;
    while (!s.empty()) {
        size_t n = sequenceLength(s);
        unsigned char c = static_cast<unsigned char>(s[0]);
        if (n == 0 || c < 0x20 || c == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
            n = 1;
        } else {
            out += s.substr(0, n);
        }
        s.remove_prefix(n);
    }
    return out;
}

} // namespace cli
