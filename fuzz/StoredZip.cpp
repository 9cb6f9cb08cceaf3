#include "fuzz/StoredZip.h"

#include <zlib.h>

namespace fuzzing {

namespace {

std::uint32_t read16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t read32(const std::uint8_t* p) { return read16(p) | read16(p + 2) << 16; }

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::optional<std::string> inflated(const std::uint8_t* data, std::size_t size, std::size_t expected) {
    std::string out(expected, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&z, Z_FINISH);
    bool whole = status == Z_STREAM_END && z.total_out == expected;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

constexpr std::uint32_t localSignature = 0x04034b50, centralSignature = 0x02014b50, endSignature = 0x06054b50;

} // namespace

std::optional<std::vector<ZipEntry>> readZip(const std::uint8_t* bytes, std::size_t size, std::size_t maxEntry) {
    std::vector<ZipEntry> entries;
    std::size_t at = 0;
    while (at + 30 <= size && read32(bytes + at) == localSignature) {
        const std::uint8_t* h = bytes + at;
        std::uint32_t flags = read16(h + 6), method = read16(h + 8);
        std::uint32_t compressed = read32(h + 18), uncompressed = read32(h + 22);
        std::size_t nameLength = read16(h + 26), extraLength = read16(h + 28);
        // Encrypted, with sizes only in a trailing descriptor, or too big.
        if (flags & 0x9 || uncompressed > maxEntry) return std::nullopt;
        std::size_t data = at + 30 + nameLength + extraLength;
        if (data > size || size - data < compressed) return std::nullopt;
        ZipEntry entry{std::string(reinterpret_cast<const char*>(h + 30), nameLength), {}};
        if (method == 0 && compressed == uncompressed) {
            entry.data.assign(reinterpret_cast<const char*>(bytes + data), compressed);
        } else if (auto text = method == 8 ? inflated(bytes + data, compressed, uncompressed) : std::nullopt) {
            entry.data = std::move(*text);
        } else {
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
        at = data + compressed;
    }
    if (entries.empty() || at + 4 > size || read32(bytes + at) != centralSignature) return std::nullopt;
    return entries;
}

std::string writeStoredZip(const std::vector<ZipEntry>& entries) {
    std::string out, central;
    for (const auto& e : entries) {
        auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        auto offset = static_cast<std::uint32_t>(out.size());
        auto length = static_cast<std::uint32_t>(e.data.size());
        put32(out, localSignature);
        put16(out, 20); // version needed
        put16(out, 0);  // flags
        put16(out, 0);  // stored
        put32(out, 0);  // time and date
        put32(out, crc);
        put32(out, length);
        put32(out, length);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.data;

        put32(central, centralSignature);
        put16(central, 20); // made by
        put16(central, 20); // needed
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, crc);
        put32(central, length);
        put32(central, length);
        put16(central, static_cast<std::uint32_t>(e.name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central += e.name;
    }
    auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, endSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

} // namespace fuzzing
