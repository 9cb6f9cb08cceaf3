#pragma once
// Workbooks taken apart into their parts and written again with the parts
// stored, so that the fuzzer's changes land in the XML. A changed part needs
// its checksum and sizes put right, or the zip reader refuses every change
// as damage.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzzing {

struct ZipEntry {
    std::string name;
    std::string data;
};

// The entries of a zip whose local headers follow one another from the
// start, every one stored or deflated with its sizes in the header, none
// larger than maxEntry; nothing for any other layout or damage.
std::optional<std::vector<ZipEntry>> readZip(const std::uint8_t* bytes, std::size_t size, std::size_t maxEntry);

// A zip of the entries, all stored, with a central directory.
std::string writeStoredZip(const std::vector<ZipEntry>& entries);

} // namespace fuzzing
