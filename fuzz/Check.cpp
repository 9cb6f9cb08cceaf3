#include "fuzz/Check.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

void check(bool holds, const char* rule) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

} // namespace fuzzing
