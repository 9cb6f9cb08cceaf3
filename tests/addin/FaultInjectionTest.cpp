#include "FailingHost.h"
#include "Fixture.h"
#include "host/HostError.h"
#include "host/NumberText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace fixture;
using host::ErrorValue;

std::shared_ptr<WorkbookModel> busyBook() {
    return BookBuilder()
        .worksheet(u"Sheet1")
        .cell(u"A1", u"alpha beta")
        .cell(u"B2", ErrorValue::NA)
        .cell(u"C3", u"gamma")
        .shape(textBox(u"box one"))
        .shape(smartArt({u"s1", u"s2 s3"}))
        .shape(picture())
        .select(u"A1:B2,C3")
        .activate()
        .worksheet(u"Sheet2")
        .cell(u"A1", u"delta")
        .shape(autoShape(u"shape"))
        .shape(group({textBox(u"grouped")}))
        .worksheet(u"Hidden", 0)
        .cell(u"A1", u"epsilon zeta")
        .chartSheet(u"Chart1")
        .worksheet(u"VeryHidden", 2)
        .cell(u"A1", u"eta")
        .build();
}

// What the group's text box holds.
const Counts groupText{1, 7, 7, 0, 0};

using Command = void (addin::Connect::*)();

struct CountRun {
    bool threw = false;
    std::string failedMethod;
    long calls = 0;
    Counts counts;
    Shown shown;
    bool windowLeft = false;
    std::vector<std::u16string> shownForms;
};

CountRun countFailingAt(Command command, long failAt) {
    Harness h;
    h.open(busyBook());
    auto injector = std::make_shared<Injector>();
    h.state.xlApp = failingHost(h.excel, injector);
    injector->failAt = failAt;
    CountRun run;
    try {
        (h.connect.*command)();
    } catch (const host::HostError& e) {
        run.threw = true;
        EXPECT_EQ(e.number(), host::errors::appDefined);
    } catch (...) {
        ADD_FAILURE() << "a foreign exception left the command";
    }
    run.failedMethod = injector->failedMethod;
    run.calls = injector->calls;
    run.counts = countsOf(h.state.stats);
    run.shown = h.lastShown;
    run.windowLeft = h.state.hasStatisticsWindow();
    run.shownForms = h.ui->shownForms;
    return run;
}

struct Mode {
    const char* name;
    Command command;
    bool readsSheetNames;
};

const Mode modes[] = {
    {"active sheet", &addin::Connect::btnCountActiveSheet_Click, true},
    {"active workbook", &addin::Connect::btnCountAllSheets_Click, true},
    {"selected cells", &addin::Connect::btnCountSelectedCells_Click, false},
};

// Fails each host call of a whole count in turn. Only the command's opening
// Workbooks.Count may fail it; every other failure loses at most its own
// statement's share, and the window still ends with figures, its controls
// enabled again, and is dropped when closed.
TEST(FaultInjection, EveryFailingCallOfACount) {
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        const CountRun clean = countFailingAt(mode.command, 0);
        ASSERT_FALSE(clean.threw);
        ASSERT_TRUE(clean.shown.shown);
        const Counts full = clean.counts;
        ASSERT_GT(full.words, 0);

        int unharmed = 0;
        bool sawNameFailure = false;
        long n = 1;
        for (;; ++n) {
            ASSERT_LE(n, clean.calls + 1) << "the runs never end";
            CountRun run = countFailingAt(mode.command, n);
            if (run.failedMethod.empty()) {
                EXPECT_EQ(run.counts, full);
                break;
            }
            SCOPED_TRACE("call " + std::to_string(n) + " " + run.failedMethod);
            bool opening = run.failedMethod == "Application.workbooks" || run.failedMethod == "Workbooks.count";
            EXPECT_EQ(run.threw, opening);
            EXPECT_FALSE(run.windowLeft);
            if (run.threw) {
                EXPECT_TRUE(run.shownForms.empty());
                continue;
            }
            ASSERT_TRUE(run.shown.shown);
            EXPECT_EQ(run.shown.status, u"");
            EXPECT_TRUE(run.shown.frame7Enabled);
            EXPECT_TRUE(run.shown.exitEnabled);
            EXPECT_EQ(run.shown.words, host::numberText(run.counts.words));
            EXPECT_EQ(run.shown.hidden, host::numberText(run.counts.hidden));

            // A shape whose type cannot be read takes both shape branches, as
            // a failing condition does: a group is then read as a diagram and
            // its text box's text counts. Nothing else may add.
            Counts extra;
            if (run.failedMethod == "Shape.type") extra = groupText;
            EXPECT_LE(run.counts.words, full.words + extra.words);
            EXPECT_LE(run.counts.chars, full.chars + extra.chars);
            EXPECT_LE(run.counts.charsSpaces, full.charsSpaces + extra.charsSpaces);
            EXPECT_LE(run.counts.visible, full.visible);
            // A sheet whose Visible cannot be read counts as hidden.
            EXPECT_LE(run.counts.hidden, full.hidden + 1);
            EXPECT_LE(run.counts.visible + run.counts.hidden, full.visible + full.hidden);

            if (run.counts == full) ++unharmed;
            if (run.failedMethod == "Worksheet.name" && !sawNameFailure) {
                // The first sheet's name is lost from the status line only.
                sawNameFailure = true;
                EXPECT_EQ(run.counts, full);
            }
        }
        EXPECT_GT(n, 10);
        EXPECT_GT(unharmed, 0);
        EXPECT_EQ(sawNameFailure, mode.readsSheetNames);
    }
}

TEST(FaultInjection, EveryFailingCallOfConnectingAndDisconnecting) {
    for (bool onward : {false, true}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::to_string(n) + (onward ? " onward" : ""));
            ASSERT_LT(n, 100);
            auto excel = host::embedded::EmbeddedExcel::create();
            auto injector = std::make_shared<Injector>();
            injector->failAt = n;
            injector->failOnward = onward;
            addin::AddinState state(std::make_shared<platform::ui::HeadlessUi>(), u"C:\\Addin");
            addin::Connect connect(state);
            auto app = failingHost(excel, injector);
            EXPECT_NO_THROW(connect.OnConnection(app));
            EXPECT_EQ(state.xlApp, app);
            EXPECT_EQ(state.langCode, u"En");
            EXPECT_NO_THROW(connect.OnDisconnection());
            EXPECT_EQ(state.xlApp, nullptr);
            if (!injector->injected()) break;
        }
    }
}

} // namespace
