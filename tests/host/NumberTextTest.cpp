#include "host/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

struct Case {
    double n;
    const char16_t* text;
};

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class NumberTextCases : public testing::TestWithParam<Case> {};

TEST_P(NumberTextCases, WritesGeneralForm) {
    const Case& c = GetParam();
    EXPECT_EQ(narrow(host::numberText(c.n)), narrow(c.text));

    char16_t buf[32];
    size_t len = host::numberText(c.n, buf);
    EXPECT_EQ(std::u16string(buf, len), std::u16string(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Plain, NumberTextCases,
    testing::Values(Case{0, u"0"}, Case{-0.0, u"0"}, Case{1, u"1"}, Case{-1, u"-1"}, Case{45306, u"45306"},
                    Case{3.14159, u"3.14159"}, Case{-3.14159, u"-3.14159"}, Case{123.5, u"123.5"},
                    Case{0.1 + 0.2, u"0.3"}, Case{1.0 / 3, u"0.333333333333333"}, Case{2.0 / 3, u"0.666666666666667"},
                    Case{0.5, u"0.5"}, Case{0.0001, u"0.0001"}, Case{0.00000001, u"0.00000001"},
                    Case{-0.000000012345, u"-0.000000012345"}, Case{123456789012345, u"123456789012345"},
                    Case{99999999999999.9, u"99999999999999.9"}, Case{1234567.891, u"1234567.891"}, Case{100, u"100"},
                    Case{1e14, u"100000000000000"}, Case{2.5e14 + 0.25, u"250000000000000"}, Case{10.5, u"10.5"}));

INSTANTIATE_TEST_SUITE_P(Scientific, NumberTextCases,
                         testing::Values(Case{1e15, u"1E+15"}, Case{-1e15, u"-1E+15"},
                                         Case{1234567890123456, u"1.23456789012346E+15"},
                                         Case{9007199254740992, u"9.00719925474099E+15"}, Case{1e21, u"1E+21"},
                                         Case{1.5e-12, u"1.5E-12"}, Case{0.000000001, u"1E-09"}, Case{1e100, u"1E+100"},
                                         Case{-2.5e-300, u"-2.5E-300"}, Case{999999999999999.9, u"1E+15"},
                                         Case{std::numeric_limits<double>::max(), u"1.79769313486232E+308"},
                                         Case{std::numeric_limits<double>::denorm_min(), u"4.94065645841247E-324"}));

TEST(NumberText, NeverOverflowsTheCallersBuffer) {
    // The longest forms: a negative plain number just above the scientific
    // threshold, and a negative scientific one with a three-digit exponent.
    for (double n : {-0.0000000123456789012345, -1.23456789012345e-300, -123456789012345.6}) {
        char16_t buf[32];
        EXPECT_LE(host::numberText(n, buf), 32u) << n;
    }
}

// An independent rounding: printf's %.14e, laid out by the same rule.
std::u16string reference(double n) {
    if (n == 0) return u"0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(n));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = n < 0 ? "-" : "";
    if (exponent >= 15 || exponent <= -9) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += e;
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return std::u16string(out.begin(), out.end());
}

TEST(NumberText, AgreesWithExactRoundingOnManyNumbers) {
    std::mt19937_64 rng(2024);
    std::uniform_int_distribution<int> decimals(0, 17), scale(-12, 18);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 100000; ++k) {
        double n;
        switch (k % 4) {
        case 0: n = static_cast<double>(rng() % 100000000) / std::pow(10.0, decimals(rng)); break;
        case 1: n = unit(rng) * std::pow(10.0, scale(rng)); break;
        case 2: n = 1.0 / static_cast<double>(rng() % 1000 + 1) * std::pow(10.0, scale(rng)); break;
        default: {
            // Any bit pattern of a finite double.
            uint64_t bits = rng();
            std::memcpy(&n, &bits, sizeof n);
            if (!std::isfinite(n)) continue;
        }
        }
        if (k % 3 == 0) n = -n;
        ASSERT_EQ(narrow(host::numberText(n)), narrow(reference(n))) << std::hexfloat << n;
    }
}

TEST(NumberText, NonFiniteIsAnError) {
    EXPECT_EQ(host::numberText(std::numeric_limits<double>::infinity()), u"#NUM!");
    EXPECT_EQ(host::numberText(std::nan("")), u"#NUM!");
}

} // namespace
