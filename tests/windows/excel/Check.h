#pragma once
// A tiny self-checking harness: no test framework builds for mingw here.
#include <cstdio>
#include <string>

namespace check {

inline int passed = 0;
inline int failed = 0;

inline void report(bool ok, const char* what, const char* file, int line, const std::string& detail = {}) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED %s:%d: %s%s%s\n", file, line, what, detail.empty() ? "" : " -- ", detail.c_str());
    std::fflush(stdout);
}

inline int summary() {
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace check

#define CHECK(cond) ::check::report(static_cast<bool>(cond), #cond, __FILE__, __LINE__)
#define CHECK_MSG(cond, detail) ::check::report(static_cast<bool>(cond), #cond, __FILE__, __LINE__, (detail))
