#include "FailingHost.h"
#include "Fixture.h"
#include "addin/Resume.h"
#include "host/HostError.h"
#include "host/NumberText.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

namespace {

using namespace fixture;
using host::ErrorValue;
using platform::ui::Action;
using Fault = Injector::Fault;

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

const char* name(Fault f) { return f == Fault::Error ? "error" : "Nothing"; }

// The host error an injected fault surfaces as where nothing guards it.
int errorOf(Fault f) { return f == Fault::Error ? host::errors::appDefined : host::errors::objectNotSet; }

// How far a run got before its host stopped giving faults to inject.
long reach(const Injector& injector) { return injector.fault == Fault::Error ? injector.calls : injector.objectCalls; }

using Command = void (addin::Connect::*)();

struct CountRun {
    bool threw = false;
    std::string failedMethod;
    long reach = 0;
    Counts counts;
    Shown shown;
    bool windowLeft = false;
    std::vector<std::u16string> shownForms;
};

// A user's course through the statistics window: the command that opens it
// and what the user does there before closing it.
struct Course {
    const char* name;
    Command command;
    std::deque<Action> script;
    bool readsSheetNames;
};

CountRun countFailingAt(const Course& course, Fault fault, long failAt) {
    Harness h;
    h.open(busyBook());
    auto injector = std::make_shared<Injector>();
    injector->fault = fault;
    h.state.xlApp = failingHost(h.excel, injector);
    injector->failAt = failAt;
    h.ui->script = course.script;
    CountRun run;
    try {
        (h.connect.*course.command)();
    } catch (const host::HostError& e) {
        run.threw = true;
        EXPECT_EQ(e.number(), errorOf(fault));
    } catch (...) {
        ADD_FAILURE() << "a foreign exception left the command";
    }
    run.failedMethod = injector->failedMethod;
    run.reach = reach(*injector);
    run.counts = countsOf(h.state.stats);
    run.shown = h.lastShown;
    run.windowLeft = h.state.hasStatisticsWindow();
    run.shownForms = h.ui->shownForms;
    return run;
}

const Course courses[] = {
    {"active sheet", &addin::Connect::btnCountActiveSheet_Click, {}, true},
    {"active workbook", &addin::Connect::btnCountAllSheets_Click, {}, true},
    {"selected cells", &addin::Connect::btnCountSelectedCells_Click, {}, false},
    {"callWordCount", &addin::Connect::callWordCount, {}, true},
    // Every mode in turn, the shape option both ways, then a manual count,
    // which ends in the active sheet's figures.
    {"mode switches and Count",
     &addin::Connect::btnCountSelectedCells_Click,
     {
         act(Action::Kind::Select, u"optActiveWorkbook"),
         act(Action::Kind::Untick, u"chkIncludeShapes"),
         act(Action::Kind::Select, u"optSelectedCells"),
         act(Action::Kind::Tick, u"chkIncludeShapes"),
         act(Action::Kind::Untick, u"chkAllowAutoCount"),
         act(Action::Kind::Select, u"optActiveSheet"),
         act(Action::Kind::Click, u"btnCountManual"),
     },
     true},
};

// Fails each host call of a whole count in turn, by an error or by an
// object answered as Nothing. Only the command's opening Workbooks.Count
// may fail it; every other failure loses at most its own statement's share,
// and the window still ends with figures, its controls enabled again, and
// is dropped when closed.
TEST(FaultInjection, EveryFailingCallOfACount) {
    for (Fault fault : {Fault::Error, Fault::Nothing}) {
        for (const Course& course : courses) {
            SCOPED_TRACE(std::string(course.name) + ", " + name(fault));
            const CountRun clean = countFailingAt(course, fault, 0);
            ASSERT_FALSE(clean.threw);
            ASSERT_TRUE(clean.shown.shown);
            const Counts full = clean.counts;
            ASSERT_GT(full.words, 0);

            int unharmed = 0;
            bool sawNameFailure = false;
            long n = 1;
            for (;; ++n) {
                ASSERT_LE(n, clean.reach + 1) << "the runs never end";
                CountRun run = countFailingAt(course, fault, n);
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

                // A shape whose type cannot be read takes both shape branches,
                // as a failing condition does: a group is then read as a
                // diagram and its text box's text counts. Nothing else may add.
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
            // A name is no object: only an error fails it.
            EXPECT_EQ(sawNameFailure, course.readsSheetNames && fault == Fault::Error);
        }
    }
}

TEST(FaultInjection, EveryFailingCallOfConnectingAndDisconnecting) {
    for (Fault fault : {Fault::Error, Fault::Nothing}) {
        for (bool onward : {false, true}) {
            for (long n = 1;; ++n) {
                SCOPED_TRACE(std::to_string(n) + (onward ? " onward, " : ", ") + name(fault));
                ASSERT_LT(n, 100);
                auto excel = host::embedded::EmbeddedExcel::create();
                auto injector = std::make_shared<Injector>();
                injector->fault = fault;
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
}

// WordCount guards nothing: a failing call fails it with the host's error,
// anything else gives the clean answer.
TEST(FaultInjection, EveryFailingCallOfWordCount) {
    for (Fault fault : {Fault::Error, Fault::Nothing}) {
        for (const char16_t* address : {u"A1:C3", u"A1,C3", u"A1:B2,B2:C3"}) {
            SCOPED_TRACE(testing::PrintToString(std::u16string(address)) + ", " + name(fault));
            std::optional<host::Variant> clean;
            for (long n = 0;; ++n) {
                SCOPED_TRACE(n);
                ASSERT_LT(n, 100);
                Harness h;
                h.open(busyBook());
                auto injector = std::make_shared<Injector>();
                injector->fault = fault;
                h.state.xlApp = failingHost(h.excel, injector);
                auto range =
                    addin::deref(addin::deref(addin::deref(h.state.xlApp).activeSheet()).asWorksheet()).range(address);
                injector->failAt = reach(*injector) + n;
                try {
                    host::Variant v = h.connect.WordCount(*range);
                    EXPECT_FALSE(injector->injected());
                    if (!clean) clean = v;
                    EXPECT_EQ(v, *clean);
                } catch (const host::HostError& e) {
                    EXPECT_TRUE(injector->injected());
                    EXPECT_EQ(e.number(), errorOf(fault));
                } catch (...) {
                    ADD_FAILURE() << "a foreign exception left WordCount";
                }
                if (n > 0 && !injector->injected()) break;
            }
        }
    }
}

// A host that hands the add-in Nothing for its application: it stays
// loaded without function, and each command fails with error 91.
TEST(FaultInjection, NothingForTheApplication) {
    Harness h;
    h.open(busyBook());
    auto book = h.excel->workbooks()->item(1);
    auto range = addin::deref(book->worksheets()).item(1)->range(u"A1");
    h.connect.OnDisconnection();
    EXPECT_NO_THROW(h.connect.OnConnection(nullptr));
    EXPECT_EQ(h.state.langCode, u"En");
    for (Command command : {&addin::Connect::btnCountActiveSheet_Click, &addin::Connect::btnCountAllSheets_Click,
                            &addin::Connect::btnCountSelectedCells_Click, &addin::Connect::callWordCount}) {
        try {
            (h.connect.*command)();
            ADD_FAILURE() << "a command ran without Excel";
        } catch (const host::HostError& e) {
            EXPECT_EQ(e.number(), host::errors::objectNotSet);
        }
    }
    try {
        h.connect.WordCount(*range);
        ADD_FAILURE() << "counted without Excel";
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.number(), host::errors::objectNotSet);
    }
    EXPECT_TRUE(h.ui->shownForms.empty());
    EXPECT_NO_THROW(h.connect.OnDisconnection());
}

} // namespace
