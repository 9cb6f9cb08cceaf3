#pragma once
// The files the add-in reads and writes beside itself. Paths are full paths
// in the platform's form.
#include <string>

namespace platform::files {

class Files {
public:
    virtual ~Files() = default;
    // The whole file as bytes; throws when it cannot be opened or read.
    virtual std::string readBytes(const std::u16string& path) = 0;
    // Creates the file, or overwrites it, as Unicode text: the byte order
    // mark FF FE, the text in UTF-16 little-endian, then CR LF. Throws on
    // failure, with the file perhaps left partly written.
    virtual void writeUnicodeLine(const std::u16string& path, const std::u16string& text) = 0;
    // Moves a file over another, replacing it in one step. Throws on failure,
    // leaving both as they were.
    virtual void moveReplacing(const std::u16string& from, const std::u16string& to) = 0;
    // Deletes a file if it exists; never throws.
    virtual void removeQuietly(const std::u16string& path) noexcept = 0;
};

// The standard library's file system: the command-line counter and the tests.
class StandardFiles : public Files {
public:
    std::string readBytes(const std::u16string& path) override;
    void writeUnicodeLine(const std::u16string& path, const std::u16string& text) override;
    void moveReplacing(const std::u16string& from, const std::u16string& to) override;
    void removeQuietly(const std::u16string& path) noexcept override;
};

} // namespace platform::files
