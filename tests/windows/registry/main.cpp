// Runs the registry cases on the real registry and reports each failure.
// The argument is the ANSI code page the run is meant to have.
#include "RegistryCases.h"
#include "registry/RegistryApi.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    unsigned codePage = registry::api::GetACP();
    if (argc > 1 && std::strtoul(argv[1], nullptr, 10) != codePage) {
        std::printf("The ANSI code page is %u, not %s: the locale did not give it.\n", codePage, argv[1]);
        return 1;
    }
    std::printf("ANSI code page %u\n", codePage);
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
