#pragma once
// A tiny self-checking harness: no test framework builds for mingw here.
#include <cstdio>
#include <string>

namespace check {

inline int passed = 0, failed = 0;

inline void report(bool ok, const char* what, const char* file, int line, const std::string& detail = {}) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED %s:%d: %s%s%s\n", file, line, what, detail.empty() ? "" : " -- ", detail.c_str());
    std::fflush(stdout);
}

inline std::string narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}
inline std::string show(const std::wstring& s) { return "\"" + narrow(s) + "\""; }
inline std::string show(long long v) { return std::to_string(v); }

template <class A, class B> void equal(const A& a, const B& b, const char* what, const char* file, int line) {
    const bool ok = a == b;
    report(ok, what, file, line, ok ? std::string() : show(a) + " != " + show(b));
}

inline int summary() {
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace check

#define CHECK(cond) ::check::report((cond), #cond, __FILE__, __LINE__)
#define CHECK_EQ(a, b) ::check::equal((a), (b), #a " == " #b, __FILE__, __LINE__)
