#pragma once
// A host that fails on cue: every host object it hands out forwards to a real
// one, and all of them share one call counter, so a test can make exactly
// the N-th call of a whole run throw HostError(1004, "injected"), or answer
// Nothing where it would hand out an object.
#include "host/Excel.h"

#include <memory>
#include <string>

namespace fixture {

class Injector {
public:
    enum class Fault {
        Error,   // the call throws HostError(1004, "injected")
        Nothing, // the call answers Nothing; only calls that return an object count for failAt
    };
    Fault fault = Fault::Error;
    long failAt = 0;          // the call to fail, from 1; 0 fails none
    bool failOnward = false;  // every call from failAt on fails too
    std::string failMethod;   // every call of this method fails, as "Interface.method"
    long calls = 0;           // calls made so far
    long objectCalls = 0;     // those of them that return an object
    std::string failedMethod; // the first call made to fail, as "Interface.method"

    bool injected() const { return !failedMethod.empty(); }
    // Counts one call; throws when it is the one to fail.
    void call(const char* method);
    // Counts one call that returns an object; true when it is to answer Nothing.
    bool callForObject(const char* method);

private:
    bool hit(long count, const char* method);
};

// Wraps an application; the objects reached through it are wrapped as well.
std::shared_ptr<host::Application> failingHost(std::shared_ptr<host::Application> inner,
                                               std::shared_ptr<Injector> injector);

} // namespace fixture
