// The emulated registry's file: one line per key, its values below it.
//   [HKEY_CURRENT_USER\software\microsoft\REG_NVLXTY]
//   "lid"=3:699c
// Name bytes outside printable ASCII, and the characters that delimit, are
// written as %XX.
#include "registry/EmulatedRegistry.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace registry::emulation {

namespace {

constexpr const char* header = "Lexitally emulated registry 1";

std::string escape(std::string_view name) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : name) {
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

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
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
Key* keyOf(Tree& tree, std::string_view path) {
    size_t slash = path.find('\\');
    std::string_view root = path.substr(0, slash);
    Key* key = root == "HKEY_CURRENT_USER"    ? tree.currentUser.get()
               : root == "HKEY_LOCAL_MACHINE" ? tree.localMachine.get()
               : root == "HKEY_USERS"         ? tree.users.get()
                                              : nullptr;
    while (key && slash != std::string_view::npos) {
        size_t next = path.find('\\', slash + 1);
        std::string name;
        if (!unescape(path.substr(slash + 1, next == std::string_view::npos ? next : next - slash - 1), name) ||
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
    if (!in || !std::getline(in, line) || line != header) return;
    Key* key = nullptr;
    while (std::getline(in, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            key = keyOf(tree, std::string_view(line).substr(1, line.size() - 2));
            continue;
        }
        auto close = line.find("\"=");
        auto colon = line.find(':', close == std::string::npos ? 0 : close);
        if (!key || line.empty() || line[0] != '"' || close == std::string::npos || colon == std::string::npos)
            continue;
        std::string name;
        std::vector<unsigned char> data;
        std::string typeText = line.substr(close + 2, colon - close - 2);
        if (typeText.empty() || typeText.size() > 10 || typeText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        unsigned long long type = std::stoull(typeText);
        if (type > 0xFFFFFFFFull) continue;
        if (!unescape(std::string_view(line).substr(1, close - 1), name) ||
            !hexBytes(std::string_view(line).substr(colon + 1), data))
            continue;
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
