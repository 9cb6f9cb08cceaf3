#pragma once
// A small self-checking harness for the programs that run under Wine (no
// test framework builds for mingw here): each check counts, failures print
// where and what, and the program's exit code says whether all held.
#include <cstdio>
#include <string>

namespace check {

inline int passed = 0, failed = 0;

inline bool report(bool ok, const char* what, const char* file, int line, const std::string& detail = {}) {
    if (ok) {
        ++passed;
        return true;
    }
    ++failed;
    std::printf("FAILED %s:%d: %s%s%s\n", file, line, what, detail.empty() ? "" : " -- ", detail.c_str());
    std::fflush(stdout);
    return false;
}

inline std::string narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}
inline std::string show(const std::wstring& s) { return "\"" + narrow(s) + "\""; }
inline std::string show(long long v) { return std::to_string(v); }

template <class A, class B> bool equal(const A& a, const B& b, const char* what, const char* file, int line) {
    const bool ok = a == b;
    return report(ok, what, file, line, ok ? std::string() : show(a) + " != " + show(b));
}

inline int summary() {
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace check

#define CHECK(cond) ::check::report(static_cast<bool>(cond), #cond, __FILE__, __LINE__)
#define CHECK_MSG(cond, detail) ::check::report(static_cast<bool>(cond), #cond, __FILE__, __LINE__, (detail))
#define CHECK_EQ(a, b) ::check::equal((a), (b), #a " == " #b, __FILE__, __LINE__)
// With a note (a member or key name) that says which row of a table failed.
#define CHECK_ROW(cond, row)                                                                                           \
    do {                                                                                                               \
        if (!CHECK(cond)) std::printf("  at %ls\n", row);                                                              \
    } while (0)
