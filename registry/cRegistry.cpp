#include "registry/cRegistry.h"

#include "host/Text.h"
#include "registry/RegistryApi.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace registry {

using namespace api;

namespace {

constexpr REGSAM keyWriteAccess = 0x3F;

std::optional<std::u16string>& deliverableName() {
    static std::optional<std::u16string> name;
    return name;
}

std::string projectName() {
    std::u16string file = deliverableName() ? *deliverableName() : runningFileName();
    auto dot = file.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0) file.resize(dot);
    return host::utf8(file);
}

std::u16string decimal(std::int32_t n) {
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// A key path or value name as the "A" calls take it. A name holding a NUL
// would reach the registry cut short, one the code page cannot convert at
// all would reach it empty (the root key, or its default value), and one too
// long for the platform's 16-bit count of its bytes would be cut or wrapped;
// each would act on another key or value, so such names are refused as the
// platform refuses a bad parameter.
std::optional<std::string> apiName(const std::u16string& text) {
    if (text.find(u'\0') != std::u16string::npos) return std::nullopt;
    auto ansi = toAnsi(text);
    if (!ansi || ansi->size() >= 0xFFFF) return std::nullopt;
    return ansi;
}

// The most bytes one UTF-16 unit takes in an ANSI code page: three in UTF-8,
// two in the double-byte ones.
constexpr DWORD mostBytesPerUnit = 3;

// A key this object opened; closed when the member returns or raises.
struct OpenedKey {
    HKEY handle = nullptr;
    OpenedKey() = default;
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    ~OpenedKey() {
        if (handle) RegCloseKey(handle);
    }
};

LONG openKey(std::int32_t root, const std::u16string& path, REGSAM mask, OpenedKey& key) {
    auto name = apiName(path);
    if (!name) return ERROR_INVALID_PARAMETER;
    return RegOpenKeyExA(predefinedKey(root), name->c_str(), 0, mask, &key.handle);
}

LONG createKey(std::int32_t root, const std::u16string& path, OpenedKey& key) {
    auto name = apiName(path);
    if (!name) return ERROR_INVALID_PARAMETER;
    char noClass[1] = {'\0'};
    SECURITY_ATTRIBUTES security{0, nullptr, 0};
    DWORD disposition = 0;
    return RegCreateKeyExA(predefinedKey(root), name->c_str(), 0, noClass, REG_OPTION_NON_VOLATILE, keyWriteAccess,
                           &security, &key.handle, &disposition);
}

} // namespace

void cRegistry::setDeliverableName(const std::u16string& fileName) { deliverableName() = fileName; }

std::string cRegistry::source() { return projectName() + ".cRegistry"; }

void cRegistry::raise(int number, const std::u16string& description) {
    throw RegistryError(number, source(), host::utf8(description));
}

std::u16string cRegistry::location() const { return u"'" + decimal(classKey_) + u"',Section: '" + sectionKey_; }

std::u16string cRegistry::failedWriteMessage() const {
    return u"Failed to set registry value Key: " + location() + u"',Key: '" + valueKey_ + u"' to value: '" +
           messageText(lastWrittenValue_) + u"'";
}

bool cRegistry::KeyExists() const {
    OpenedKey key;
    return openKey(classKey_, sectionKey_, KEY_QUERY_VALUE, key) == ERROR_SUCCESS;
}

bool cRegistry::CreateKey() {
    OpenedKey key;
    if (createKey(classKey_, sectionKey_, key) != ERROR_SUCCESS)
        raise(errCreateOrDelete, u"Failed to create registry Key: '" + sectionKey_);
    return true;
}

bool cRegistry::DeleteKey() {
    auto name = apiName(sectionKey_);
    LONG status = name ? RegDeleteKeyA(predefinedKey(classKey_), name->c_str()) : ERROR_INVALID_PARAMETER;
    if (status != ERROR_SUCCESS) raise(errCreateOrDelete, u"Failed to delete registry Key: " + location());
    return true;
}

bool cRegistry::DeleteValue() {
    OpenedKey key;
    if (openKey(classKey_, sectionKey_, keyWriteAccess, key) != ERROR_SUCCESS)
        raise(errCreateOrDelete, u"Failed to open key " + location() + u"' for delete access");
    auto name = apiName(valueKey_);
    LONG status = name ? RegDeleteValueA(key.handle, name->c_str()) : ERROR_INVALID_PARAMETER;
    if (status != ERROR_SUCCESS)
        raise(errCreateOrDelete, u"Failed to delete registry Key: " + location() + u"',Key: '" + valueKey_);
    return true;
}

Variant cRegistry::Value() {
    OpenedKey key;
    // Not tested: a key that cannot be opened makes the query fail.
    openKey(classKey_, sectionKey_, KEY_QUERY_VALUE, key);
    auto name = apiName(valueKey_);
    DWORD type = 0, size = 0;
    BYTE scratch[4] = {};
    LONG status =
        name ? RegQueryValueExA(key.handle, name->c_str(), nullptr, &type, scratch, &size) : ERROR_INVALID_PARAMETER;
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return default_;
    valueType_ = static_cast<std::int32_t>(type);

    // The second query's result is not tested: what it leaves is returned.
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
        // A text of n - 1 characters and room for the terminator; a string
        // stored with no bytes at all cannot have one.
        if (size == 0) raise(host::errors::invalidCall, u"Invalid procedure call or argument");
        std::vector<char> buffer(size, '\0');
        DWORD length = size;
        RegQueryValueExA(key.handle, name->c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &length);
        // A text the code page cannot convert back cannot be read.
        auto text = fromAnsi(std::string_view(buffer.data(), size - 1));
        if (text && type == REG_EXPAND_SZ) text = expandEnvText(*text);
        if (!text) return default_;
        return *text;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        std::int32_t n = 0;
        DWORD length = sizeof n;
        RegQueryValueExA(key.handle, name->c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &length);
        return type == REG_DWORD ? n : swapLongBytes(n);
    }
    default: {
        // n + 1 elements: the last one is always 0.
        ByteArray bytes{0, std::vector<std::uint8_t>(static_cast<size_t>(size) + 1, 0)};
        DWORD length = size;
        RegQueryValueExA(key.handle, name->c_str(), nullptr, nullptr, bytes.elements.data(), &length);
        return bytes;
    }
    }
}

void cRegistry::Value(const Variant& value) {
    OpenedKey key;
    if (createKey(classKey_, sectionKey_, key) != ERROR_SUCCESS) raise(errCreateOrDelete, failedWriteMessage());
    auto name = apiName(valueKey_);
    auto write = [&](DWORD type, const BYTE* data, DWORD size) {
        return name ? RegSetValueExA(key.handle, name->c_str(), 0, type, data, size) : ERROR_INVALID_PARAMETER;
    };

    LONG result = ERROR_SUCCESS;
    switch (valueType_) {
    case static_cast<std::int32_t>(REG_SZ):
    case static_cast<std::int32_t>(REG_EXPAND_SZ): {
        std::u16string text = textOf(value);
        // Expandable only when two percent signs enclose at least one character.
        auto first = text.find(u'%');
        bool expandable = first != std::u16string::npos && text.find(u'%', first + 2) != std::u16string::npos;
        // A text the code page cannot convert is not written as an empty one.
        auto ansi = toAnsi(text);
        result = ansi ? write(expandable ? REG_EXPAND_SZ : REG_SZ, reinterpret_cast<const BYTE*>(ansi->c_str()),
                              static_cast<DWORD>(ansi->size() + 1))
                      : ERROR_INVALID_PARAMETER;
        break;
    }
    case static_cast<std::int32_t>(REG_BINARY): {
        const auto* bytes = std::get_if<ByteArray>(&value);
        if (!bytes)
            throw RegistryError(errCreateOrDelete, projectName(), "Application-defined or object-defined error");
        // The last two elements are never stored. An array of fewer than two
        // would give a negative size: refused as a bad parameter rather than
        // handed to the platform as a huge one.
        if (bytes->elements.size() < 2) {
            result = ERROR_INVALID_PARAMETER;
        } else {
            result = write(REG_BINARY, bytes->elements.data(), static_cast<DWORD>(bytes->elements.size() - 2));
        }
        break;
    }
    case static_cast<std::int32_t>(REG_DWORD):
    case static_cast<std::int32_t>(REG_DWORD_BIG_ENDIAN): {
        // Always stored in native order; anything but an integer is not stored.
        std::optional<std::int32_t> n;
        if (const auto* n32 = std::get_if<std::int32_t>(&value)) n = *n32;
        if (const auto* n16 = std::get_if<std::int16_t>(&value)) n = *n16;
        if (n) {
            BYTE data[4];
            std::memcpy(data, &*n, sizeof data);
            result = write(REG_DWORD, data, sizeof data);
        }
        break;
    }
    default: result = ERROR_INVALID_DATA; break;
    }
    if (result != ERROR_SUCCESS) raise(errSetValue, failedWriteMessage());
    lastWrittenValue_ = value;
}

bool cRegistry::EnumerateValues(std::vector<std::u16string>& names, std::int32_t& count) {
    count = 0;
    names.clear();
    OpenedKey key;
    if (openKey(classKey_, sectionKey_, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return true;
    char noClass[1] = {'\0'};
    DWORD classLength = 0, longestName = 0;
    if (RegQueryInfoKeyA(key.handle, noClass, &classLength, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return true;
    // The longest name comes counted in UTF-16 units, the room for a name in
    // bytes of the code page: room for the most bytes those units can take.
    const DWORD room = longestName * mostBytesPerUnit + 1;
    for (DWORD i = 0;; ++i) {
        std::vector<char> buffer(room, '\0');
        DWORD length = room;
        if (RegEnumValueA(key.handle, i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        auto name = fromAnsi(std::string_view(buffer.data(), std::min<size_t>(length, buffer.size())));
        if (!name) break;
        ++count;
        names.push_back(*name);
    }
    return true;
}

bool cRegistry::EnumerateSections(std::vector<std::u16string>& sections, std::int32_t& count) {
    OpenedKey key;
    try {
        count = 0;
        sections.clear();
        if (openKey(classKey_, sectionKey_, KEY_ENUMERATE_SUB_KEYS, key) != ERROR_SUCCESS) return true;
        for (DWORD i = 0;; ++i) {
            char buffer[255] = {};
            if (RegEnumKeyA(key.handle, i, buffer, sizeof buffer) != ERROR_SUCCESS) break;
            const char* end = std::find(buffer, buffer + sizeof buffer, '\0');
            auto name = fromAnsi(std::string_view(buffer, static_cast<size_t>(end - buffer)));
            if (!name) break;
            ++count;
            sections.push_back(*name);
        }
        return true;
    } catch (const std::exception& e) {
        raise(errEnumerateSections, host::utf16(e.what()));
    }
}

std::int32_t cRegistry::swapLongBytes(std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
    return static_cast<std::int32_t>(u);
}

std::optional<std::u16string> cRegistry::expandEnvText(const std::u16string& text) {
    auto source = toAnsi(text);
    if (!source) return std::nullopt;
    DWORD size = ExpandEnvironmentStringsA(source->c_str(), nullptr, 0);
    if (size == 0) raise(host::errors::invalidCall, u"Invalid procedure call or argument");
    // The size comes counted in UTF-16 units (so Wine counts, even in this
    // "A" call), which may take more bytes of the code page: room for the
    // most they can take, and the text ends at its terminator.
    std::vector<char> buffer(static_cast<size_t>(size) * mostBytesPerUnit, '\0');
    ExpandEnvironmentStringsA(source->c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return fromAnsi(std::string_view(buffer.data(), static_cast<size_t>(end - buffer.begin())));
}

} // namespace registry
