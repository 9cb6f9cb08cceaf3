/*
 * The connect class's connection lifecycle and its WordCount are checked here. OnConnection must
 * keep the application in state.xlApp and set langCode to "En" for any reported version, even on a
 * host where every call fails. OnDisconnection clears the application and any menu buttons, and
 * may run unconnected or twice. WordCount returns a range's word count as text, or the error text
 * when the range holds an error cell, and fails with objectNotSet once disconnected.
 */
#include "FailingHost.h"
#include "Fixture.h"
#include "host/HostError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fixture;
using host::ErrorValue;
using host::Variant;

// Every version Excel may report, readable or not, ends up with English
// until the language table arrives; none of them may fail the connection.
TEST(Connection, KeepsTheApplicationAndPicksALanguage) {
    // Versions cover text, a number, empty and unreadable text, an error value and an empty
    // Variant.
    const Variant versions[] = {Variant(u"11.0"), Variant(u"12.0"), Variant(u"16.0"), Variant(u"9.0"),
                                Variant(11.0),    Variant(u""),     Variant(u"x"),    Variant(ErrorValue::Value),
                                Variant()};
    for (const Variant& version : versions) {
        SCOPED_TRACE(testing::PrintToString(host::toText(version)));
        auto excel = host::embedded::EmbeddedExcel::create();
        excel->setVersion(version);
        addin::AddinState state(std::make_shared<platform::ui::HeadlessUi>(), u"C:\\Addin");
        addin::Connect connect(state);
        EXPECT_NO_THROW(connect.OnConnection(excel));
        EXPECT_EQ(state.xlApp, excel);
        EXPECT_EQ(state.langCode, u"En");

        // Menu buttons are given a value so the test can see disconnection clear them.
        state.menuButtons.emplace();
        EXPECT_NO_THROW(connect.OnDisconnection());
        EXPECT_EQ(state.xlApp, nullptr);
        EXPECT_FALSE(state.menuButtons.has_value());
        EXPECT_EQ(state.menuButton, nullptr);
    }
}

TEST(Connection, SurvivesAHostWhoseEveryCallFails) {
    auto injector = std::make_shared<Injector>();
    // The first host call fails, and with failOnward set, so does every later one.
    injector->failAt = 1;
    injector->failOnward = true;
    auto app = failingHost(host::embedded::EmbeddedExcel::create(), injector);
    addin::AddinState state(std::make_shared<platform::ui::HeadlessUi>(), u"C:\\Addin");
    addin::Connect connect(state);
    EXPECT_NO_THROW(connect.OnConnection(app));
    EXPECT_EQ(state.xlApp, app);
    EXPECT_EQ(state.langCode, u"En");
    EXPECT_NO_THROW(connect.OnDisconnection());
    EXPECT_EQ(state.xlApp, nullptr);
    // Confirms failures were actually injected, so the no-throw checks above prove something.
    EXPECT_TRUE(injector->injected());
}

TEST(Connection, DisconnectingTwiceOrUnconnectedIsHarmless) {
    addin::AddinState state(std::make_shared<platform::ui::HeadlessUi>(), u"C:\\Addin");
    addin::Connect connect(state);
    // Disconnecting before any connection must not throw.
    EXPECT_NO_THROW(connect.OnDisconnection());
    connect.OnConnection(host::embedded::EmbeddedExcel::create());
    EXPECT_NO_THROW(connect.OnDisconnection());
    EXPECT_NO_THROW(connect.OnDisconnection());
    EXPECT_EQ(state.xlApp, nullptr);
}

TEST(WordCount, IsTextForTheRangeOnItsOwnWorksheet) {
    struct Case {
        const char16_t* address;
        Variant expected;
    };
    // Runs of spaces count once, so A1 has 3 words; A4's number counts as 1 word. A cell repeated
    // or covered twice counts once: A1:A2,A2:A3 is 3+2+1=6. Any range touching A5 gives the error
    // text, never a partial count.
    const Case cases[] = {
        {u"A1", Variant(u"3")},    {u"A1:A2", Variant(u"5")},       {u"C1:D9", Variant(u"0")},
        {u"A1,A3", Variant(u"4")}, {u"A1,A1,A1", Variant(u"3")},    {u"A1:A2,A2:A3", Variant(u"6")},
        {u"A4", Variant(u"1")},    {u"A5", Variant(u"Error 2042")}, {u"A1:A5", Variant(u"Error 2042")},
    };
    Harness h;
    auto book = BookBuilder()
                    .worksheet(u"Active")
                    .cell(u"A1", u"not these words")
                    .worksheet(u"Text")
                    .cell(u"A1", u"  the  quick brown ")
                    .cell(u"A2", u"fox jumps")
                    .cell(u"A3", u"over")
                    .cell(u"A4", 3.5)
                    .cell(u"A5", ErrorValue::NA)
                    .build();
    // The active sheet is "Active", whose words must not be counted: the range's own worksheet is
    // used.
    book->activeSheet = 0;
    h.open(book);
    auto text = host::embedded::worksheetOf(book, book->sheets[1]);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.address)));
        Variant v = h.connect.WordCount(*text->range(c.address));
        EXPECT_EQ(v, c.expected);
    }
}

TEST(WordCount, FailsWhenNotConnected) {
    Harness h;
    auto book = BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"a b").build();
    h.open(book);
    auto ws = host::embedded::worksheetOf(book, book->sheets[0]);
    // The workbook stays open; only the connection is gone.
    h.connect.OnDisconnection();
    try {
        h.connect.WordCount(*ws->range(u"A1"));
        ADD_FAILURE() << "counted without a connection";
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.number(), host::errors::objectNotSet);
    }
}

} // namespace
