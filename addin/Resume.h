#pragma once
// "Resume next": a statement that fails is abandoned and the next one runs.
// Each guarded statement is its own call, so one failure never skips more
// than the statement it happened in.
#include "host/HostError.h"

#include <exception>
#include <memory>

namespace addin {

// Runs one statement; returns false if it failed.
template <class F> bool step(F&& statement) noexcept {
    try {
        statement();
        return true;
    } catch (const std::exception&) {
        return false;
    } catch (...) {
        return false;
    }
}

// The condition of a choice in resume-next mode: a condition that fails to
// evaluate takes the true branch.
template <class F> bool condition(F&& test) noexcept {
    bool result = true;
    step([&] { result = test(); });
    return result;
}

// A call through an object reference that may be Nothing: fails like VB's
// "object variable not set" (error 91) instead of crashing.
template <class T> T& deref(const std::shared_ptr<T>& p) {
    if (!p) host::raise(host::errors::objectNotSet);
    return *p;
}

} // namespace addin
