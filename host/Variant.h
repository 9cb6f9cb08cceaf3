#pragma once
// The small value type that crosses the host boundary: what Excel's VARIANTs
// carry for the operations the add-in uses.
#include <cstdint>
#include <string>
#include <variant>

namespace host {

// Excel's error values, by their CVErr numbers.
enum class ErrorValue : int {
    Null = 2000,
    Div0 = 2007,
    Value = 2015,
    Ref = 2023,
    Name = 2029,
    Num = 2036,
    NA = 2042,
};

class Variant {
public:
    enum class Kind { Empty, Number, Text, Boolean, Error };

    Variant() = default;
    Variant(double n) : v_(n) {}
    Variant(int n) : v_(static_cast<double>(n)) {}
    Variant(bool b) : v_(b) {}
    Variant(std::u16string s) : v_(std::move(s)) {}
    Variant(const char16_t* s) : v_(std::u16string(s)) {}
    Variant(ErrorValue e) : v_(e) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isError() const { return kind() == Kind::Error; }

    double number() const { return std::get<double>(v_); }
    const std::u16string& text() const { return std::get<std::u16string>(v_); }
    bool boolean() const { return std::get<bool>(v_); }
    ErrorValue error() const { return std::get<ErrorValue>(v_); }

    bool operator==(const Variant&) const = default;

private:
    std::variant<std::monostate, double, std::u16string, bool, ErrorValue> v_;
};

// Number to text as a late-bound conversion gives it (what CStr does):
// "12", "3.5", "Error 2015" for an error value, "True"/"False" for Booleans.
std::u16string toText(const Variant& v);

// Conversions that fail with a type mismatch (error 13) like a VB coercion.
double toNumber(const Variant& v);

} // namespace host
