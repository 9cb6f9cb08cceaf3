// Runs the registry cases on the real registry and reports each failure.
#include "RegistryCases.h"

#include <cstdio>

int main() {
    int failed = 0;
    const auto& cases = registry_cases::registryCases();
    for (const auto& c : cases) {
        auto failures = registry_cases::runCase(c);
        std::printf("%s %s.%s\n", failures.empty() ? "[  OK  ]" : "[FAILED]", c.group, c.name);
        for (const auto& failure : failures)
            std::printf("    %s\n", failure.c_str());
        if (!failures.empty()) ++failed;
    }
    std::printf("%zu cases, %d failed\n", cases.size(), failed);
    return failed ? 1 : 0;
}
