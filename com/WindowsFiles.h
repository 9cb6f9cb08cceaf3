#pragma once
// The files beside the add-in, the Windows way: the list is written as
// Unicode text by Scripting.FileSystemObject, moved over the old one in one
// step, and read with the file API. Failures say why in words, since the
// add-in shows them to the user.
#include "com/Handles.h"

#include "platform/files/Files.h"

#include <string>

namespace lexitally::com {

class WindowsFiles : public platform::files::Files {
public:
    std::string readBytes(const std::u16string& path) override;
    void writeUnicodeLine(const std::u16string& path, const std::u16string& text) override;
    void moveReplacing(const std::u16string& from, const std::u16string& to) override;
    void removeQuietly(const std::u16string& path) noexcept override;
    // GetFileAttributes.
    platform::files::PathKind kindOf(const std::u16string& path) noexcept override;
    // FindFirstFile, wildcards and all, as VB's Dir lists normal files.
    bool ordinaryFileMatches(const std::u16string& name) noexcept override;
    void writeBytes(const std::u16string& path, const std::string& bytes) override;
};

// The whole file as bytes; throws HResultError with the system's reason.
std::string readFileBytes(const std::wstring& path);

// The system's words for an error code (UTF-8, without the closing line
// break); empty when it has none.
std::string systemMessage(HRESULT hr);

} // namespace lexitally::com
