#pragma once
// One exception type for every failure of a host or platform call, carrying an
// error number and a description as Excel's and VB's runtime errors do.
#include <stdexcept>
#include <string>

namespace host {

namespace errors {
constexpr int typeMismatch = 13;
constexpr int subscriptOutOfRange = 9;
constexpr int objectNotSet = 91;
constexpr int invalidCall = 5;
constexpr int overflow = 6;
constexpr int appDefined = 1004;
} // namespace errors

class HostError : public std::runtime_error {
public:
    // source: who raised it when that isn't the add-in itself (Excel names
    // itself in its errors, the registry class too); empty for our own.
    HostError(int number, const std::string& description, std::string source = {})
        : std::runtime_error(description), number_(number), source_(std::move(source)) {}
    int number() const { return number_; }
    const std::string& source() const { return source_; }

private:
    int number_;
    std::string source_;
};

[[noreturn]] void raise(int number);
[[noreturn]] void raise(int number, const std::string& description);

} // namespace host
