#include "addin/counting/Passes.h"
#include "FailingHost.h"
#include "Fixture.h"
#include "addin/counting/Formulas.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace fixture;
using host::ErrorValue;
using host::Variant;

enum class Mode { ActiveSheet, ActiveWorkbook, SelectedCells };

const char* name(Mode m) {
    switch (m) {
    case Mode::ActiveSheet: return "active sheet";
    case Mode::ActiveWorkbook: return "active workbook";
    case Mode::SelectedCells: return "selected cells";
    }
    return "";
}

// Runs one pass straight on the statistics window, as its option would.
Counts runPass(Harness& h, Mode mode, bool shapes = true) {
    auto form = h.state.statisticsWindow();
    form->chkIncludeShapes.value = shapes;
    switch (mode) {
    case Mode::ActiveSheet: addin::countActiveSheet(h.state, *form); break;
    case Mode::ActiveWorkbook: addin::countActiveWorkbook(h.state, *form); break;
    case Mode::SelectedCells: addin::countSelectedCells(h.state, *form); break;
    }
    return countsOf(h.state.stats);
}

struct PassCase {
    const char* what;
    std::function<std::shared_ptr<WorkbookModel>()> book;
    Mode mode;
    bool shapes;
    Counts expected;
    std::optional<std::u16string> firstStatus = {};
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.what; }

const PassCase passCases[] = {
    {"empty worksheet",
     [] { return BookBuilder().worksheet(u"Sheet1").build(); },
     Mode::ActiveSheet,
     true,
     {0, 0, 0, 1, 0},
     u"Analayzing...Sheet1"},
    {"empty worksheet with a text box",
     [] { return BookBuilder().worksheet(u"Sheet1").shape(textBox(u"note")).build(); },
     Mode::ActiveSheet,
     true,
     {1, 4, 4, 1, 0}},
    {"cell and text box with shapes",
     [] { return BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"hello world").shape(textBox(u"note")).build(); },
     Mode::ActiveSheet,
     true,
     {3, 14, 15, 1, 0}},
    {"cell and text box without shapes",
     [] { return BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"hello world").shape(textBox(u"note")).build(); },
     Mode::ActiveSheet,
     false,
     {2, 10, 11, 1, 0}},
    {"text box with a double space",
     [] { return BookBuilder().worksheet(u"Sheet1").shape(textBox(u"a  b")).build(); },
     Mode::ActiveSheet,
     true,
     {2, 2, 4, 1, 0}},
    {"AutoShape",
     [] { return BookBuilder().worksheet(u"Sheet1").shape(autoShape(u"two words")).build(); },
     Mode::ActiveSheet,
     true,
     {2, 8, 9, 1, 0}},
    {"text box inside a group",
     [] { return BookBuilder().worksheet(u"Sheet1").shape(group({textBox(u"inside group")})).build(); },
     Mode::ActiveSheet,
     true,
     {0, 0, 0, 1, 0}},
    {"SmartArt items",
     [] {
         return BookBuilder().worksheet(u"Sheet1").shape(smartArt({u"first item", u"second"})).build();
     },
     Mode::ActiveSheet,
     true,
     {3, 15, 16, 1, 0}},
    {"pictures and charts",
     [] { return BookBuilder().worksheet(u"Sheet1").shape(picture()).shape(embeddedChart()).build(); },
     Mode::ActiveSheet,
     true,
     {0, 0, 0, 1, 0}},
    {"number",
     [] { return BookBuilder().worksheet(u"Sheet1").cell(u"A1", 3.14159).build(); },
     Mode::ActiveSheet,
     true,
     {1, 7, 7, 1, 0}},
    {"Boolean",
     [] { return BookBuilder().worksheet(u"Sheet1").cell(u"A1", true).build(); },
     Mode::ActiveSheet,
     true,
     {1, 4, 4, 1, 0}},
    {"only spaces",
     [] { return BookBuilder().worksheet(u"Sheet1").cell(u"B2", u"   ").build(); },
     Mode::ActiveSheet,
     true,
     {0, 0, 3, 1, 0}},
    {"cells across the used range",
     [] {
         return BookBuilder()
             .worksheet(u"Sheet1")
             .cell(u"A1", u"  the  quick brown ")
             .cell(u"C4", u"fox")
             .cell(u"B9", 42)
             .build();
     },
     Mode::ActiveSheet,
     true,
     {5, 18, 24, 1, 0}},
    {"active sheet only",
     [] {
         return BookBuilder()
             .worksheet(u"Sheet1")
             .cell(u"A1", u"elsewhere")
             .worksheet(u"Sheet2")
             .cell(u"A1", u"b c")
             .activate()
             .build();
     },
     Mode::ActiveSheet,
     true,
     {2, 2, 3, 2, 0},
     u"Analayzing...Sheet2"},
    {"active chart sheet",
     [] {
         return BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"words here").chartSheet(u"Chart1").activate().build();
     },
     Mode::ActiveSheet,
     true,
     {0, 0, 0, 2, 0}},
    {"selection on an active chart sheet",
     [] {
         return BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"words here").chartSheet(u"Chart1").activate().build();
     },
     Mode::SelectedCells,
     true,
     {0, 0, 0, 2, 0}},
    {"hidden worksheet's text",
     [] {
         return BookBuilder()
             .worksheet(u"Sheet1")
             .cell(u"A1", u"a b")
             .worksheet(u"Hidden", 0)
             .cell(u"A1", u"c")
             .build();
     },
     Mode::ActiveWorkbook,
     true,
     {3, 3, 4, 1, 1}},
    {"chart sheets skipped for text",
     [] { return BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"x").chartSheet(u"Chart1").build(); },
     Mode::ActiveWorkbook,
     true,
     {1, 1, 1, 2, 0}},
    {"visible, hidden, very hidden and chart sheets",
     [] {
         return BookBuilder()
             .worksheet(u"One")
             .cell(u"A1", u"one")
             .worksheet(u"Two")
             .cell(u"A1", u"two")
             .worksheet(u"Hidden", 0)
             .cell(u"A1", u"three")
             .worksheet(u"VeryHidden", 2)
             .cell(u"A1", u"four")
             .chartSheet(u"Chart1")
             .build();
     },
     Mode::ActiveWorkbook,
     true,
     {4, 15, 15, 4, 1}},
    {"text boxes on every worksheet",
     [] {
         return BookBuilder()
             .worksheet(u"Sheet1")
             .shape(textBox(u"one"))
             .worksheet(u"Sheet2")
             .shape(textBox(u"two three"))
             .build();
     },
     Mode::ActiveWorkbook,
     true,
     {3, 11, 12, 2, 0}},
    {"selection clipped to the used range",
     [] {
         return BookBuilder()
             .worksheet(u"Sheet1")
             .cell(u"A1", u"outside words")
             .cell(u"B2", u"in one")
             .cell(u"C3", u"two")
             .select(u"B2:D4")
             .build();
     },
     Mode::SelectedCells,
     true,
     {3, 8, 9, 1, 0},
     u"Analayzing...$B$2:$C$3"},
    {"selection outside the used range",
     [] {
         return BookBuilder()
             .worksheet(u"Sheet1")
             .cell(u"A1", u"outside")
             .cell(u"C3", u"words")
             .select(u"E5:F6")
             .build();
     },
     Mode::SelectedCells,
     false,
     {0, 0, 0, 1, 0},
     u"Analayzing..."},
    {"selection of several areas",
     [] {
         return BookBuilder()
             .worksheet(u"Sheet1")
             .cell(u"A1", u"one two")
             .cell(u"B2", u"skip me")
             .cell(u"C3", u"three")
             .select(u"A1,C3")
             .build();
     },
     Mode::SelectedCells,
     false,
     {3, 11, 12, 1, 0},
     u"Analayzing...$A$1,$C$3"},
    // Cells picked more than once count once; the status shows the areas
    // as Excel gives them.
    {"one cell selected three times",
     [] { return BookBuilder().worksheet(u"Sheet1").cell(u"B2", u"one two").select(u"B2,B2,B2").build(); },
     Mode::SelectedCells,
     false,
     {2, 6, 7, 1, 0},
     u"Analayzing...$B$2,$B$2,$B$2"},
    {"overlapping selection areas",
     [] {
         return BookBuilder()
             .worksheet(u"Sheet1")
             .cell(u"A1", u"one two")
             .cell(u"B2", u"three")
             .cell(u"C3", u"four five")
             .cell(u"D4", u"outside")
             .select(u"A1:B2,B2:C3,B2")
             .build();
     },
     Mode::SelectedCells,
     false,
     {5, 19, 21, 1, 0},
     u"Analayzing...$A$1:$B$2,$B$2:$C$3,$B$2"},
};

class Passes : public testing::TestWithParam<PassCase> {};

TEST_P(Passes, CountsTheBook) {
    const PassCase& c = GetParam();
    Harness h;
    h.open(c.book());
    EXPECT_EQ(runPass(h, c.mode, c.shapes), c.expected);
    if (c.firstStatus) {
        ASSERT_FALSE(h.statuses.empty());
        EXPECT_EQ(h.statuses.front(), *c.firstStatus);
    }
}

INSTANTIATE_TEST_SUITE_P(Books, Passes, testing::ValuesIn(passCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.what; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// One error cell must not make the whole area count nothing: the other cells
// still count, whichever pass measures them.
TEST(PassesErrors, ErrorCellLeavesTheOtherCellsCounted) {
    for (Mode mode : {Mode::ActiveSheet, Mode::ActiveWorkbook, Mode::SelectedCells}) {
        for (ErrorValue e : {ErrorValue::NA, ErrorValue::Div0, ErrorValue::Value, ErrorValue::Ref}) {
            SCOPED_TRACE(name(mode));
            Harness h;
            h.open(BookBuilder()
                       .worksheet(u"Sheet1")
                       .cell(u"A1", u"one two")
                       .cell(u"A2", e)
                       .cell(u"A3", u"three")
                       .select(u"A1:A3")
                       .build());
            EXPECT_EQ(runPass(h, mode), (Counts{3, 11, 12, 1, 0})) << int(e);
        }
    }
}

TEST(PassesErrors, OnlyErrorCellsCountNothing) {
    Harness h;
    h.open(BookBuilder().worksheet(u"Sheet1").cell(u"A1", ErrorValue::Div0).cell(u"B2", ErrorValue::NA).build());
    EXPECT_EQ(runPass(h, Mode::ActiveSheet), (Counts{0, 0, 0, 1, 0}));
}

TEST(PassStatus, WorkbookPassNamesEachSheetThenCountsSheets) {
    Harness h;
    h.open(BookBuilder()
               .worksheet(u"Alpha")
               .cell(u"A1", u"a")
               .worksheet(u"Beta", 0)
               .chartSheet(u"Chart1")
               .worksheet(u"Gamma", 2)
               .build());
    runPass(h, Mode::ActiveWorkbook);
    const std::vector<std::u16string> expected = {
        u"Analayzing...Alpha",          u"Analayzing...Beta",           u"Analayzing...Gamma",
        u"Counting...Sheets",           u"Counting Visible Sheets...0", u"Counting Hidden Sheets...0",
        u"Counting Visible Sheets...1", u"Counting Visible Sheets...2",
    };
    EXPECT_EQ(h.statuses, expected);
}

TEST(PassStatus, EveryPassEndsWithTheSheetStatistics) {
    for (Mode mode : {Mode::ActiveSheet, Mode::ActiveWorkbook, Mode::SelectedCells}) {
        SCOPED_TRACE(name(mode));
        Harness h;
        h.open(BookBuilder().worksheet(u"S1", 0).worksheet(u"S2").worksheet(u"S3").build());
        runPass(h, mode);
        ASSERT_GE(h.statuses.size(), 3u);
        const std::vector<std::u16string> tail(h.statuses.end() - 3, h.statuses.end());
        EXPECT_EQ(tail, (std::vector<std::u16string>{u"Counting Hidden Sheets...0", u"Counting Visible Sheets...0",
                                                     u"Counting Visible Sheets...1"}));
    }
}

// The mode options (and the exit button in the workbook pass) are out of
// reach while a pass runs, and back afterwards.
TEST(PassControls, DisabledDuringThePassOnly) {
    struct Case {
        Mode mode;
        bool exitDisabled;
    };
    for (Case c :
         {Case{Mode::ActiveSheet, false}, Case{Mode::ActiveWorkbook, true}, Case{Mode::SelectedCells, false}}) {
        SCOPED_TRACE(name(c.mode));
        Harness h;
        h.open(BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"x").worksheet(u"Sheet2").build());
        auto form = h.state.statisticsWindow();
        int seen = 0;
        h.ui->pumpListeners.push_back([&] {
            ++seen;
            EXPECT_FALSE(form->Frame7.enabled);
            EXPECT_EQ(form->cmdExit.enabled, !c.exitDisabled);
        });
        runPass(h, c.mode);
        EXPECT_GT(seen, 0);
        EXPECT_TRUE(form->Frame7.enabled);
        EXPECT_TRUE(form->cmdExit.enabled);
    }
}

TEST(PassCounters, ASecondPassStartsFromZero) {
    for (Mode mode : {Mode::ActiveSheet, Mode::ActiveWorkbook, Mode::SelectedCells}) {
        SCOPED_TRACE(name(mode));
        Harness h;
        h.open(BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"one two").shape(textBox(u"x")).select(u"A1").build());
        Counts first = runPass(h, mode);
        EXPECT_EQ(runPass(h, mode), first);
        EXPECT_EQ(first, (Counts{3, 7, 8, 1, 0}));
    }
}

// A failing host call loses only its own statement's contribution.
TEST(PassResumeNext, FailingCallsLoseOnlyTheirOwnPart) {
    struct Case {
        const char* failMethod;
        Mode mode;
        Counts expected;
        Injector::Fault fault = Injector::Fault::Error;
    };
    const auto nothing = Injector::Fault::Nothing;
    // Sheet1: "one two" in A1 and a text box "box"; Sheet2 hidden: "three".
    const Case cases[] = {
        {"Worksheet.name", Mode::ActiveWorkbook, {4, 14, 15, 1, 1}},
        {"Worksheet.name", Mode::ActiveSheet, {3, 9, 10, 1, 1}},
        {"Worksheet.shapes", Mode::ActiveWorkbook, {3, 11, 12, 1, 1}},
        {"Shape.textFrameText", Mode::ActiveSheet, {2, 6, 7, 1, 1}},
        {"Range.address", Mode::ActiveWorkbook, {1, 3, 3, 1, 1}},
        {"Worksheet.evaluate", Mode::ActiveSheet, {1, 3, 3, 1, 1}},
        // An unreadable Visible counts the sheet as hidden.
        {"Sheet.visible", Mode::ActiveWorkbook, {4, 14, 15, 0, 2}},
        {"Sheets.item", Mode::ActiveSheet, {3, 9, 10, 0, 2}},
        {"Application.sheets", Mode::ActiveWorkbook, {4, 14, 15, 0, 0}},
        {"Application.intersect", Mode::SelectedCells, {1, 3, 3, 1, 1}},
        {"Application.activeSheet", Mode::SelectedCells, {0, 0, 0, 1, 1}},
        // Objects answered as Nothing.
        {"Sheet.asWorksheet", Mode::SelectedCells, {0, 0, 0, 1, 1}, nothing},
        {"Worksheet.usedRange", Mode::ActiveSheet, {1, 3, 3, 1, 1}, nothing},
        {"Application.selection", Mode::SelectedCells, {1, 3, 3, 1, 1}, nothing},
        {"Shapes.item", Mode::ActiveWorkbook, {3, 11, 12, 1, 1}, nothing},
        {"Sheets.item", Mode::ActiveSheet, {3, 9, 10, 0, 2}, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failMethod);
        Harness h;
        h.open(BookBuilder()
                   .worksheet(u"Sheet1")
                   .cell(u"A1", u"one two")
                   .shape(textBox(u"box"))
                   .select(u"A1")
                   .worksheet(u"Sheet2", 0)
                   .cell(u"A1", u"three")
                   .build());
        auto injector = std::make_shared<Injector>();
        injector->fault = c.fault;
        injector->failMethod = c.failMethod;
        h.state.xlApp = failingHost(h.excel, injector);
        EXPECT_EQ(runPass(h, c.mode), c.expected) << name(c.mode);
        EXPECT_EQ(injector->failedMethod, c.failMethod);
    }
}

// Excel may disconnect the add-in while a pass lets messages through: the
// pass ends with what it had, as every later host call fails.
TEST(PassResumeNext, DisconnectedInTheMiddleOfAPass) {
    for (Mode mode : {Mode::ActiveSheet, Mode::ActiveWorkbook, Mode::SelectedCells}) {
        SCOPED_TRACE(name(mode));
        Harness h;
        h.open(BookBuilder()
                   .worksheet(u"Sheet1")
                   .cell(u"A1", u"one two")
                   .shape(textBox(u"box"))
                   .select(u"A1")
                   .worksheet(u"Sheet2", 0)
                   .cell(u"A1", u"three")
                   .build());
        h.ui->pumpListeners.push_back([&] {
            if (h.ui->pumps == 1) h.connect.OnDisconnection();
        });
        EXPECT_EQ(runPass(h, mode), (Counts{3, 9, 10, 0, 0}));
        EXPECT_EQ(h.state.xlApp, nullptr);
    }
}

// A worksheet whose Evaluate answers from a script, to reach the results a
// real sheet does not give.
class ScriptedWorksheet : public host::Worksheet {
public:
    std::function<Variant(std::u16string_view)> answer;
    std::vector<std::u16string> formulas;

    std::u16string name() override { return u"Scripted"; }
    Variant visible() override { return Variant(-1); }
    std::shared_ptr<host::Worksheet> asWorksheet() override { return nullptr; }
    std::shared_ptr<host::Range> usedRange() override { return nullptr; }
    std::shared_ptr<host::Range> range(std::u16string_view) override { return nullptr; }
    std::shared_ptr<host::Shapes> shapes() override { return nullptr; }
    Variant evaluate(std::u16string_view formula) override {
        formulas.emplace_back(formula);
        return answer(formula);
    }
};

TEST(MeasureRange, NegativeWordsAreReadAsZero) {
    Harness h;
    ScriptedWorksheet ws;
    ws.answer = [](std::u16string_view f) { return f.starts_with(u"SUM(IF(") ? Variant(-5) : Variant(3); };
    addin::measureRange(h.state, ws, u"$A$1");
    EXPECT_EQ(countsOf(h.state.stats), (Counts{0, 3, 3, 0, 0}));
}

TEST(MeasureRange, EachAreaIsMeasuredAndAdded) {
    Harness h;
    ScriptedWorksheet ws;
    ws.answer = [](std::u16string_view f) { return Variant(f.find(u"$C$3") != f.npos ? 10 : 1); };
    addin::measureRange(h.state, ws, u"$A$1:$B$2,$C$3");
    EXPECT_EQ(countsOf(h.state.stats), (Counts{11, 11, 11, 0, 0}));
    const std::vector<std::u16string> expected = {
        addin::wordFormula(u"$A$1:$B$2"), addin::charsFormula(u"$A$1:$B$2"), addin::charsSpacesFormula(u"$A$1:$B$2"),
        addin::wordFormula(u"$C$3"),      addin::charsFormula(u"$C$3"),      addin::charsSpacesFormula(u"$C$3"),
    };
    EXPECT_EQ(ws.formulas, expected);
}

TEST(MeasureRange, OverlappingAreasAreMeasuredInPiecesThatDoNot) {
    Harness h;
    ScriptedWorksheet ws;
    ws.answer = [](std::u16string_view) { return Variant(1); };
    addin::measureRange(h.state, ws, u"$A$1:$B$2,$B$2:$C$3");
    EXPECT_EQ(countsOf(h.state.stats), (Counts{3, 3, 3, 0, 0}));
    std::vector<std::u16string> expected;
    for (const char16_t* piece : {u"$A$1:$B$1", u"$A$2:$C$2", u"$B$3:$C$3"}) {
        expected.push_back(addin::wordFormula(piece));
        expected.push_back(addin::charsFormula(piece));
        expected.push_back(addin::charsSpacesFormula(piece));
    }
    EXPECT_EQ(ws.formulas, expected);
}

TEST(MeasureRange, ErrorValueIsMeasuredAgainWithErrorsAsEmptyText) {
    Harness h;
    ScriptedWorksheet ws;
    ws.answer = [](std::u16string_view f) {
        return f.find(u"ISERROR") != f.npos ? Variant(4) : Variant(ErrorValue::NA);
    };
    addin::measureRange(h.state, ws, u"$A$1:$A$3");
    EXPECT_EQ(countsOf(h.state.stats), (Counts{4, 4, 4, 0, 0}));
    const std::u16string tolerant = addin::errorTolerant(u"$A$1:$A$3");
    const std::vector<std::u16string> expected = {
        addin::wordFormula(u"$A$1:$A$3"),        addin::wordFormula(tolerant),
        addin::charsFormula(u"$A$1:$A$3"),       addin::charsFormula(tolerant),
        addin::charsSpacesFormula(u"$A$1:$A$3"), addin::charsSpacesFormula(tolerant),
    };
    EXPECT_EQ(ws.formulas, expected);
}

// What cannot be added (an error even when tolerant, or text) loses only
// that figure of that area.
TEST(MeasureRange, UnaddableResultLosesOnlyItsFigure) {
    Harness h;
    ScriptedWorksheet ws;
    ws.answer = [](std::u16string_view f) {
        if (f.starts_with(u"SUM(LEN(SUBSTITUTE(")) return Variant(ErrorValue::Value);
        if (f.starts_with(u"SUM(LEN(")) return Variant(u"7");
        return Variant(2);
    };
    addin::measureRange(h.state, ws, u"$A$1,$B$1");
    EXPECT_EQ(countsOf(h.state.stats), (Counts{4, 0, 0, 0, 0}));
}

} // namespace
