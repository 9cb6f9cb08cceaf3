#pragma once
// A small self-checking harness for the programs that run under Wine: each
// CHECK counts, failures print where and what, and the program's exit code
// says whether all held.
#include <cstdio>

namespace lxt2test {

inline int passed = 0;
inline int failed = 0;

inline bool check(bool ok, const char* what, const char* file, int line) {
    if (ok)
        ++passed;
    else {
        ++failed;
        std::printf("FAILED %s:%d: %s\n", file, line, what);
        std::fflush(stdout);
    }
    return ok;
}

inline int summary() {
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace lxt2test

#define CHECK(cond) ::lxt2test::check(static_cast<bool>(cond), #cond, __FILE__, __LINE__)
// With a note (a member or key name) that says which row of a table failed.
#define CHECK_ROW(cond, row)                                                                                           \
    do {                                                                                                               \
        if (!::lxt2test::check(static_cast<bool>(cond), #cond, __FILE__, __LINE__)) std::printf("  at %ls\n", row);    \
    } while (0)
