#pragma once
// The add-in's settings: texts kept under HKEY_CURRENT_USER as REG_BINARY
// values, one byte per character, the byte being the character's ANSI code
// written in octal digits and read as a decimal number ("En" is 69 9C).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace addin {

// Where the add-in's settings live, below HKEY_CURRENT_USER.
inline const std::u16string settingsKey = u"software\\microsoft\\REG_NVLXTY";

// The saved text, or the empty text when it is missing or unreadable.
std::u16string getRegSetting(const std::u16string& valueName, const std::u16string& keyPath);

// Replaces the saved text. A character whose code is above 173 (octal 255),
// or a text longer than 32767 characters, fails with an overflow error
// before anything is written; the registry's own errors reach the caller.
void saveRegSetting(const std::u16string& text, const std::u16string& valueName, const std::u16string& keyPath);

// The stored form of a text, with saveRegSetting's overflow errors.
std::vector<std::uint8_t> encodeSetting(std::u16string_view text);

// The text of a stored form, bytes of 0 skipped; nothing when a byte's
// digits include 8 or 9, or the code page cannot convert the codes.
std::optional<std::u16string> decodeSetting(std::span<const std::uint8_t> bytes);

} // namespace addin
