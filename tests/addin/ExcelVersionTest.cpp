/*
 * Checks how addin::versionNumber reads a host Variant as an Excel version number, and how an
 * unreadable version changes what connecting does. The helper converted turns the expected
 * type-mismatch HostError into an empty optional, so each table row is a single optional
 * comparison. The second test saves a language in the emulated registry, gives an embedded Excel a
 * version, connects, and checks which language the add-in took. The registry is reset before each
 * case and again after the loop, so a saved setting cannot leak into the next case or another
 * test.
 */
#include "addin/ExcelVersion.h"
#include "Fixture.h"
#include "addin/Settings.h"
#include "host/HostError.h"
#include "registry/RegistryEmulation.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

using host::ErrorValue;
using host::Variant;

// Any HostError other than type mismatch fails the expectation but still yields nullopt. Any other
// exception leaves the helper and fails the test.
std::optional<double> converted(const Variant& v) {
    try {
        return addin::versionNumber(v);
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.number(), host::errors::typeMismatch);
        return std::nullopt;
    }
}

// A version is digits with an optional fractional part after a point, spaces
// around allowed. No sign, exponent, other base, separator or word: Excel
// never reports one, and reading "1e2" as 100 or "+12" as 12 would take the
// Ribbon's road on a text that says nothing of the kind.
TEST(ExcelVersion, TextIsAPlainDecimalNumberOrUnreadable) {
    // An empty optional is the expected value for rows that must be rejected, so those rows pass
    // only when versionNumber throws type mismatch.
    const std::optional<double> unreadable;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Variant version;
        std::optional<double> number;
    };
    // The text built with an explicit length of 3 keeps its trailing null character, so it must be
    // rejected even though it starts with "12". The 400-digit text must be rejected even though it
    // is all digits. Finite numbers pass through unchanged, while NaN, infinities, empty, boolean
    // and error values are rejected.
    const Case cases[] = {
        {u"16.0", 16},
        {u"12", 12},
        {u" 11.0 ", 11},
        {u"9.0", 9},
        {u"14.0", 14},
        {u"012.50", 12.5},
        {u"11.99", 11.99},
        {u"  12  ", 12},
        {u"", unreadable},
        {u"   ", unreadable},
        {u"nan", unreadable},
        {u"NaN", unreadable},
        {u"inf", unreadable},
        {u"Infinity", unreadable},
        {u"0x10", unreadable},
        {u"1e1", unreadable},
        {u"1E2", unreadable},
        {u"12e0", unreadable},
        {u"12.0.1", unreadable},
        {u"-1", unreadable},
        {u"+12", unreadable},
        {u"12,0", unreadable},
        {u"12.", unreadable},
        {u".5", unreadable},
        {u"1 2", unreadable},
        {u"\t12", unreadable},
        {u"12\n", unreadable},
        {u"\u00a012", unreadable},
        {u"\uff11\uff12", unreadable},
        {u"12a", unreadable},
        {u"Excel 12", unreadable},
        {std::u16string(u"12\0", 3), unreadable},
        {std::u16string(400, u'9'), unreadable},
        {Variant(11.0), 11},
        {Variant(16.0), 16},
        {Variant(std::numeric_limits<double>::quiet_NaN()), unreadable},
        {Variant(inf), unreadable},
        {Variant(-inf), unreadable},
        {Variant(), unreadable},
        {Variant(true), unreadable},
        {Variant(ErrorValue::Value), unreadable},
    };
    for (const Case& c : cases) {
        // Rows have no names, so the trace prints each version's text to identify a failing row.
        SCOPED_TRACE(testing::PrintToString(host::toText(c.version)));
        EXPECT_EQ(converted(c.version), c.number);
    }
}

// Only the Ribbon's road reads the saved language: an unreadable version
// takes the legacy menu's, in English.
TEST(ExcelVersion, UnreadableVersionConnectsAsVersion11) {
    const char16_t* const key = u"software\\microsoft\\REG_NVLXTY";
    struct Case {
        const char16_t* version;
        const char16_t* langCode;
    };
    // Only the readable versions 12.0 and " 14.0 " pick up the saved "Fr". The readable "11.0" and
    // every text the first test rejects end in "En".
    const Case cases[] = {
        {u"12.0", u"Fr"}, {u" 14.0 ", u"Fr"}, {u"11.0", u"En"}, {u"1e2", u"En"},
        {u"+12", u"En"},  {u"inf", u"En"},    {u"0x10", u"En"}, {u"12.0.1", u"En"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.version)));
        // Each case starts from a fresh emulated registry, so only this case's saved language is
        // present.
        registry::emulation::reset();
        addin::saveRegSetting(u"Fr", u"lid", key);
        auto excel = host::embedded::EmbeddedExcel::create();
        excel->setVersion(Variant(c.version));
        // A new state per case, so langCode cannot carry over from the previous connection.
        addin::AddinState state(std::make_shared<platform::ui::HeadlessUi>(), u"C:\\Addin");
        addin::Connect connect(state);
        connect.OnConnection(excel);
        EXPECT_EQ(state.langCode, c.langCode);
        connect.OnDisconnection();
    }
    // Drops the saved "Fr" so later tests see an empty registry.
    registry::emulation::reset();
}

} // namespace
