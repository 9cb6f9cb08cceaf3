#pragma once
// The emulated registry's tree, shared by the emulated entry points and the
// file that keeps it between runs.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace registry::emulation {

struct StoredValue {
    std::string name; // ANSI, as given first
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
};

struct Key {
    std::string name; // ANSI, as given first
    Key* parent = nullptr;
    bool deleted = false;
    // Both kept in the order the registry lists them (see nameLess).
    std::vector<std::shared_ptr<Key>> subkeys;
    std::vector<StoredValue> values;
};

inline std::shared_ptr<Key> rootKey(const char* name) {
    auto key = std::make_shared<Key>();
    key->name = name;
    return key;
}

// The roots that exist on their own; HKEY_CLASSES_ROOT is a view of
// HKEY_LOCAL_MACHINE\Software\Classes, as on Wine.
struct Tree {
    std::shared_ptr<Key> currentUser = rootKey("HKEY_CURRENT_USER");
    std::shared_ptr<Key> localMachine = rootKey("HKEY_LOCAL_MACHINE");
    std::shared_ptr<Key> users = rootKey("HKEY_USERS");
};

// Names compare without regard to case. Wine lists subkeys and values alike
// sorted by their lower-cased UTF-16 units, shorter names first on a tie.
bool nameEqual(std::string_view a, std::string_view b);
bool nameLess(std::string_view a, std::string_view b);

Key* findSubkey(const Key& key, std::string_view name);
Key& addSubkey(Key& key, std::string_view name);
StoredValue* findValue(Key& key, std::string_view name);
void setValue(Key& key, std::string_view name, std::uint32_t type, std::vector<unsigned char> data);

// The text file behind the tree. Loading ignores lines it cannot read.
void load(Tree& tree, const std::filesystem::path& file);
void save(const Tree& tree, const std::filesystem::path& file);

} // namespace registry::emulation
