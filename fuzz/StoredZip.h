#pragma once
// Workbooks whose parts are stored rather than deflated, so that the
// fuzzer's changes land in the XML. A changed part needs its checksum and
// sizes put right, or the zip reader refuses every change as damage.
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
// start, every one stored with its sizes in the header; nothing for any
// other layout.
std::optional<std::vector<ZipEntry>> readStoredZip(const std::uint8_t* bytes, std::size_t size);

// A zip of the entries, all stored, with a central directory.
std::string writeStoredZip(const std::vector<ZipEntry>& entries);

} // namespace fuzzing
