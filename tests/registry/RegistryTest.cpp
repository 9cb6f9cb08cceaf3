// The registry cases against the emulated registry.
#include "RegistryCases.h"

#include <gtest/gtest.h>

namespace {

class Registry : public testing::TestWithParam<registry_cases::Case> {};

TEST_P(Registry, BehavesAsWindowsDoes) {
    for (const auto& failure : registry_cases::runCase(GetParam()))
        ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Cases, Registry, testing::ValuesIn(registry_cases::registryCases()),
                         [](const testing::TestParamInfo<registry_cases::Case>& info) {
                             return std::string(info.param.group) + "_" + info.param.name;
                         });

} // namespace
