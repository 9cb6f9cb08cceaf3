#pragma once
// The files the add-in reads and writes beside itself. Paths are full paths
// in the platform's form.
#include <string>

namespace platform::files {

// What the file system reports for a path.
enum class PathKind {
    none, // missing, a malformed name, or attributes that cannot be read
    directory,
    file, // anything else that has attributes
};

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
    virtual PathKind kindOf(const std::u16string& path) noexcept = 0;
    // Whether a directory listing of the name (with wildcards where the
    // platform has them) finds an ordinary file: not a directory, nor a
    // hidden or system file. A name that cannot be listed finds nothing.
    virtual bool ordinaryFileMatches(const std::u16string& name) noexcept = 0;
    // Opens the file, creating it if it is not there, and writes the bytes
    // from its start; whatever lies beyond them stays. Throws on failure.
    virtual void writeBytes(const std::u16string& path, const std::string& bytes) = 0;
};

// The standard library's file system: the command-line counter and the tests.
class StandardFiles : public Files {
public:
    std::string readBytes(const std::u16string& path) override;
    void writeUnicodeLine(const std::u16string& path, const std::u16string& text) override;
    void moveReplacing(const std::u16string& from, const std::u16string& to) override;
    void removeQuietly(const std::u16string& path) noexcept override;
    PathKind kindOf(const std::u16string& path) noexcept override;
    // Takes the name literally, and the platform's hidden files as ordinary.
    bool ordinaryFileMatches(const std::u16string& name) noexcept override;
    void writeBytes(const std::u16string& path, const std::string& bytes) override;
};

} // namespace platform::files
