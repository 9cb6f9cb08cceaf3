// The emulated registry's file: one line per key, its values below it.
//   [HKEY_CURRENT_USER\software\microsoft\REG_NVLXTY]
//   "lid"=3:699c
// Names are UTF-8, their bytes outside printable ASCII and the characters
// that delimit written as %XX; data is hexadecimal, strings in UTF-16LE. A
// lone surrogate, which Windows allows in a name, is written as the three
// bytes UTF-8 gives its code, which reading takes back.
// Files of the first kind held names and strings in Windows-1252.
#include "host/Text.h"
#include "registry/EmulatedRegistry.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace registry::emulation {

namespace {

constexpr const char* header = "Lexitally emulated registry 2";
constexpr const char* firstHeader = "Lexitally emulated registry 1";

std::string nameBytes(std::u16string_view name) {
    std::string out;
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char16_t u = name[i];
        if (u < 0xD800 || u > 0xDFFF) continue;
        if (u <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            ++i; // a pair, which UTF-8 writes as one character
            continue;
        }
        out += host::utf8(name.substr(start, i - start));
        out += static_cast<char>(0xE0 | u >> 12);
        out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
        start = i + 1;
    }
    return out + host::utf8(name.substr(start));
}

std::string escape(std::u16string_view name) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : nameBytes(name)) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x21 || b >= 0x7F || c == '%' || c == '"' || c == '\\' || c == '[' || c == ']' || c == '=') {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A name or string of the file, in the encoding of its kind.
std::u16string decodedText(const std::string& bytes, bool firstKind) {
    return firstKind ? *decode(1252, bytes) : host::utf16(bytes);
}

bool unescape(std::string_view text, bool firstKind, std::u16string& out) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    out = decodedText(bytes, firstKind);
    return true;
}

bool hexBytes(std::string_view text, std::vector<unsigned char>& out) {
    if (text.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

void writeKey(std::ostream& out, const Key& key, const std::string& path) {
    out << '[' << path << "]\n";
    static const char digits[] = "0123456789abcdef";
    for (const auto& value : key.values) {
        out << '"' << escape(value.name) << "\"=" << value.type << ':';
        for (unsigned char b : value.data)
            out << digits[b >> 4] << digits[b & 15];
        out << '\n';
    }
    for (const auto& sub : key.subkeys)
        writeKey(out, *sub, path + '\\' + escape(sub->name));
}

// The key a "[...]" line names, made when missing; null when unreadable.
Key* keyOf(Tree& tree, std::string_view path, bool firstKind) {
    size_t slash = path.find('\\');
    std::string_view root = path.substr(0, slash);
    Key* key = root == "HKEY_CURRENT_USER"    ? tree.currentUser.get()
               : root == "HKEY_LOCAL_MACHINE" ? tree.localMachine.get()
               : root == "HKEY_USERS"         ? tree.users.get()
                                              : nullptr;
    while (key && slash != std::string_view::npos) {
        size_t next = path.find('\\', slash + 1);
        std::u16string name;
        if (!unescape(path.substr(slash + 1, next == std::string_view::npos ? next : next - slash - 1), firstKind,
                      name) ||
            name.empty())
            return nullptr;
        Key* sub = findSubkey(*key, name);
        key = sub ? sub : &addSubkey(*key, name);
        slash = next;
    }
    return key;
}

} // namespace

void load(Tree& tree, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || (line != header && line != firstHeader)) return;
    bool firstKind = line == firstHeader;
    Key* key = nullptr;
    while (std::getline(in, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            key = keyOf(tree, std::string_view(line).substr(1, line.size() - 2), firstKind);
            continue;
        }
        auto close = line.find("\"=");
        auto colon = line.find(':', close == std::string::npos ? 0 : close);
        if (!key || line.empty() || line[0] != '"' || close == std::string::npos || colon == std::string::npos)
            continue;
        std::u16string name;
        std::vector<unsigned char> data;
        std::string typeText = line.substr(close + 2, colon - close - 2);
        if (typeText.empty() || typeText.size() > 10 || typeText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        unsigned long long type = std::stoull(typeText);
        if (type > 0xFFFFFFFFull) continue;
        if (!unescape(std::string_view(line).substr(1, close - 1), firstKind, name) ||
            !hexBytes(std::string_view(line).substr(colon + 1), data))
            continue;
        if (firstKind && isStringType(static_cast<std::uint32_t>(type)))
            data = utf16Bytes(decodedText(std::string(data.begin(), data.end()), true));
        setValue(*key, name, static_cast<std::uint32_t>(type), std::move(data));
    }
}

void save(const Tree& tree, const std::filesystem::path& file) {
    // Written beside the file and renamed over it, so a reader never sees
    // half of it. A file that cannot be written leaves the old one.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << header << '\n';
        writeKey(out, *tree.currentUser, "HKEY_CURRENT_USER");
        writeKey(out, *tree.localMachine, "HKEY_LOCAL_MACHINE");
        writeKey(out, *tree.users, "HKEY_USERS");
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(temporary, ec);
            return;
        }
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) std::filesystem::remove(temporary, ec);
}

} // namespace registry::emulation
