#pragma once
// The registry class's cases, run alike against the emulated registry (Linux,
// through GoogleTest) and the real one (Windows, under Wine, by a plain
// main). Each case runs under a fresh HKEY_CURRENT_USER\Software\LexitallyTest
// and leaves nothing behind.
#include <string>
#include <vector>

namespace registry_cases {

struct Checker {
    std::vector<std::string> failures;
    void fail(const char* file, int line, const std::string& what);
};

struct Case {
    const char* group;
    const char* name;
    void (*run)(Checker&);
};

const std::vector<Case>& registryCases();

// Runs one case in a clean test key and returns its failures; an exception
// that escapes the case counts as one.
std::vector<std::string> runCase(const Case& c);

} // namespace registry_cases
