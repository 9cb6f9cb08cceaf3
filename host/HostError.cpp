/*
 * Raises HostError for a numbered failure. The one-argument raise looks up the standard runtime
 * message for each number named in errors; any other number gets "Automation error". The
 * two-argument form keeps the caller's text.
 */
#include "host/HostError.h"

namespace host {

namespace {
std::string describe(int number) {
    switch (number) {
    case errors::invalidCall: return "Invalid procedure call or argument";
    case errors::overflow: return "Overflow";
    case errors::subscriptOutOfRange: return "Subscript out of range";
    case errors::typeMismatch: return "Type mismatch";
    case errors::objectNotSet: return "Object variable or With block variable not set";
    case errors::appDefined: return "Application-defined or object-defined error";
    default: return "Automation error";
    }
}
} // namespace

void raise(int number) { throw HostError(number, describe(number)); }
void raise(int number, const std::string& description) { throw HostError(number, description); }

} // namespace host
