#pragma once
// The removal program's cases: Excel add-in entries to plant, a command line,
// and which entries a run removes. Run alike against the emulated registry
// (Linux, GoogleTest, by the registry code itself) and against Wine's real
// registry (by running LXT2AD.exe).
#include <cstddef>
#include <string>
#include <vector>

namespace removal_cases {

enum class List { Open, Manager };

struct Entry {
    std::u16string version;
    List list;
    std::u16string name;
    std::u16string data; // the Add-in Manager's values hold an empty text
};

struct Case {
    const char* name;
    std::u16string arguments; // what follows the program's name
    std::vector<Entry> planted;
    std::vector<std::size_t> removed; // positions in planted
};

// Every case also has an empty options key under 14.0.
const std::vector<Case>& removalCases();
const std::u16string& emptyVersion();

// The key below HKEY_CURRENT_USER that holds the entry's list.
std::u16string keyOf(const std::u16string& version, List list);

// ASCII for messages: other characters show as "?".
std::string narrow(const std::u16string& s);

// One line per entry, for comparing what is left.
std::string describe(const Entry& e);

// The entries a case leaves, described.
std::vector<std::string> expectedLeft(const Case& c);

// Every version the program cleans.
const std::vector<std::u16string>& allVersions();

} // namespace removal_cases
