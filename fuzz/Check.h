#pragma once
// A rule the code under test promises. An input that breaks it ends the
// process with the rule's text, which the fuzzer keeps as a crash.
namespace fuzzing {

void check(bool holds, const char* rule);

} // namespace fuzzing
