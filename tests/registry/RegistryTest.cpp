// The registry cases against the emulated registry, under each ANSI code
// page the cases know.
#include "RegistryCases.h"
#include "registry/RegistryEmulation.h"

#include <gtest/gtest.h>

namespace {

struct Run {
    registry_cases::Case c;
    unsigned codePage;
};

std::vector<Run> runs() {
    std::vector<Run> all;
    for (unsigned codePage : {1252u, 65001u, 932u})
        for (const auto& c : registry_cases::registryCases())
            all.push_back({c, codePage});
    return all;
}

void PrintTo(const Run& run, std::ostream* out) { *out << run.c.group << '.' << run.c.name << " in " << run.codePage; }

class Registry : public testing::TestWithParam<Run> {
protected:
    void TearDown() override { registry::emulation::useAnsiCodePage(1252); }
};

TEST_P(Registry, BehavesAsWindowsDoes) {
    registry::emulation::useAnsiCodePage(GetParam().codePage);
    for (const auto& failure : registry_cases::runCase(GetParam().c))
        ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Cases, Registry, testing::ValuesIn(runs()), [](const testing::TestParamInfo<Run>& info) {
    return std::string(info.param.c.group) + "_" + info.param.c.name + "_" + std::to_string(info.param.codePage);
});

} // namespace
