#include "Fixture.h"
#include "addin/forms/frmWC.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace fixture;
using platform::ui::Action;
using platform::ui::Control;

struct Design {
    const char16_t* control;
    const char16_t* caption;
};

const Design designCaptions[] = {
    {u"lblMe", u"Word Count - Statistics"},
    {u"lblWordsCap", u"Words :"},
    {u"lblCharsNoSpacesCap", u"Characters (no spaces) :"},
    {u"lblCharsWithSpacesCap", u"Characters (with spaces) :"},
    {u"lblSheetsCap", u"Sheets (Visible) :"},
    {u"lblSheetsHiddenCap", u"Sheets (Hidden) :"},
    {u"optActiveSheet", u"Active Sheet"},
    {u"optActiveWorkbook", u"Active Workbook"},
    {u"optSelectedCells", u"Selected Cells"},
    {u"chkIncludeShapes", u"Include Text Frames, WordArt & Auto Shapes"},
    {u"chkAllowAutoCount", u"Allow Auto Count"},
    {u"btnCountManual", u"Count"},
    {u"ctrWords", u"#"},
    {u"ctrChars", u"#"},
    {u"ctrCharsSpaces", u"#"},
    {u"ctrSheetsVisible", u"#"},
    {u"ctrSheetsHidden", u"#"},
};

void expectDesignState(addin::frmWC& form) {
    EXPECT_EQ(form.caption(), u"Word Count - Statistics");
    for (const Design& d : designCaptions)
        EXPECT_EQ(form.control(d.control).caption, d.caption) << testing::PrintToString(std::u16string(d.control));
    EXPECT_TRUE(form.optActiveSheet.value);
    EXPECT_FALSE(form.optActiveWorkbook.value);
    EXPECT_FALSE(form.optSelectedCells.value);
    EXPECT_TRUE(form.chkIncludeShapes.value);
    EXPECT_TRUE(form.chkAllowAutoCount.value);
    EXPECT_FALSE(form.btnCountManual.enabled);
    EXPECT_FALSE(form.windowDragged);
}

TEST(StatisticsWindow, DesignState) {
    Harness h;
    addin::frmWC form(h.state);
    expectDesignState(form);
}

TEST(StatisticsWindow, SetUpWithoutLanguageTableKeepsDesignCaptions) {
    Harness h;
    h.state.langTable.reset();
    auto form = h.state.statisticsWindow();
    expectDesignState(*form);
    EXPECT_TRUE(h.state.awaitingFirstCount);
}

// Which language field each caption takes.
const std::pair<const char16_t*, size_t> captionFields[] = {
    {u"lblWordsCap", 12},       {u"lblCharsNoSpacesCap", 13}, {u"lblCharsWithSpacesCap", 14},
    {u"lblSheetsCap", 15},      {u"lblSheetsHiddenCap", 16},  {u"optActiveSheet", 17},
    {u"optActiveWorkbook", 18}, {u"optSelectedCells", 19},    {u"chkIncludeShapes", 20},
    {u"chkAllowAutoCount", 21}, {u"btnCountManual", 22},
};

std::u16string designCaption(std::u16string_view control) {
    for (const Design& d : designCaptions) {
        if (d.control == control) return d.caption;
    }
    return {};
}

TEST(StatisticsWindow, SetUpTakesCaptionsFromTheLanguageTable) {
    // A short table leaves the design caption of every field it lacks.
    for (size_t fields : {34u, 23u, 22u, 15u, 12u, 5u, 0u}) {
        SCOPED_TRACE(fields);
        Harness h;
        h.state.langTable = languageTable(fields);
        auto form = h.state.statisticsWindow();
        EXPECT_EQ(form->lblMe.caption, fields > 11 ? u"F4 - F11" : u"Word Count - Statistics");
        for (auto [control, field] : captionFields) {
            std::u16string expected = field < fields ? languageTable(fields)[field] : designCaption(control);
            EXPECT_EQ(form->control(control).caption, expected) << testing::PrintToString(std::u16string(control));
        }
    }
}

TEST(StatisticsWindow, FirstLayoutAnimatesCountsAndShowsFigures) {
    Harness h;
    h.open(BookBuilder()
               .worksheet(u"Sheet1")
               .cell(u"A1", u"hello world")
               .shape(textBox(u"note"))
               .worksheet(u"Sheet2", 0)
               .build());
    auto form = h.state.statisticsWindow();
    form->onLayout();
    EXPECT_EQ(h.ui->navigations, (std::vector<std::u16string>{progressPage, blankPage}));
    EXPECT_EQ(form->WebBrowser1.url, blankPage);
    EXPECT_EQ(form->ctrWords.caption, u"3");
    EXPECT_EQ(form->ctrChars.caption, u"14");
    EXPECT_EQ(form->ctrCharsSpaces.caption, u"15");
    EXPECT_EQ(form->ctrSheetsVisible.caption, u"1");
    EXPECT_EQ(form->ctrSheetsHidden.caption, u"1");
    EXPECT_EQ(form->lblStatus.caption, u"");
    EXPECT_FALSE(h.state.awaitingFirstCount);
    EXPECT_EQ(h.counts(), 1);
}

TEST(StatisticsWindow, FiguresOfLargeCountsAreWholeNumbers) {
    Harness h;
    auto form = h.state.statisticsWindow();
    h.state.stats = {123456789012.0, 3e14, 999999999999999.0, 40000, 32767};
    form->fillStats();
    EXPECT_EQ(form->ctrWords.caption, u"123456789012");
    EXPECT_EQ(form->ctrChars.caption, u"300000000000000");
    EXPECT_EQ(form->ctrCharsSpaces.caption, u"999999999999999");
    EXPECT_EQ(form->ctrSheetsVisible.caption, u"40000");
    EXPECT_EQ(form->ctrSheetsHidden.caption, u"32767");
}

// The mode option chosen before the window shows counts nothing itself: the
// first layout runs the one count, in that mode.
TEST(StatisticsWindow, OpeningInAModeRunsExactlyOneCountOfThatMode) {
    struct Case {
        void (addin::Connect::*command)();
        const char16_t* firstStatus;
        const char16_t* words;
    };
    const Case cases[] = {
        {&addin::Connect::btnCountActiveSheet_Click, u"Analayzing...Sheet1", u"3"},
        {&addin::Connect::btnCountAllSheets_Click, u"Analayzing...Sheet1", u"4"},
        {&addin::Connect::btnCountSelectedCells_Click, u"Analayzing...$B$1", u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.firstStatus)));
        Harness h;
        h.open(BookBuilder()
                   .worksheet(u"Sheet1")
                   .cell(u"A1", u"one two")
                   .cell(u"B1", u"three")
                   .select(u"B1")
                   .worksheet(u"Sheet2")
                   .cell(u"A1", u"four")
                   .build());
        (h.connect.*c.command)();
        EXPECT_EQ(h.counts(), 1);
        ASSERT_FALSE(h.statuses.empty());
        EXPECT_EQ(h.statuses.front(), c.firstStatus);
        EXPECT_EQ(h.lastShown.words, c.words);
    }
}

class WindowBehaviour : public testing::Test {
protected:
    void SetUp() override {
        // Sheet1 is active: 1 word; the workbook: 3 words; the text box adds 1.
        h.open(BookBuilder()
                   .worksheet(u"Sheet1")
                   .cell(u"A1", u"one")
                   .worksheet(u"Sheet2")
                   .cell(u"A1", u"two three")
                   .shape(textBox(u"box"))
                   .build());
        form = h.state.statisticsWindow();
        form->onLayout();
        ASSERT_EQ(form->ctrWords.caption, u"1");
        ASSERT_EQ(h.counts(), 1);
    }
    Harness h;
    std::shared_ptr<addin::frmWC> form;
};

TEST_F(WindowBehaviour, ClearingAutoCountEnablesCountAndCountsNothing) {
    choose(*form, form->chkAllowAutoCount, false);
    EXPECT_TRUE(form->btnCountManual.enabled);
    choose(*form, form->chkAllowAutoCount, true);
    EXPECT_FALSE(form->btnCountManual.enabled);
    EXPECT_EQ(h.counts(), 1);
}

TEST_F(WindowBehaviour, WithAutoCountAnotherModeCountsAtOnce) {
    choose(*form, form->optActiveWorkbook, true);
    EXPECT_EQ(h.counts(), 2);
    EXPECT_EQ(form->ctrWords.caption, u"4");
    choose(*form, form->optActiveSheet, true);
    EXPECT_EQ(form->ctrWords.caption, u"1");
    EXPECT_EQ(h.counts(), 3);
}

TEST_F(WindowBehaviour, WithoutAutoCountAnotherModeWaitsForCount) {
    choose(*form, form->chkAllowAutoCount, false);
    choose(*form, form->optActiveWorkbook, true);
    EXPECT_EQ(form->ctrWords.caption, u"1");
    EXPECT_EQ(h.counts(), 1);
    click(*form, form->btnCountManual);
    EXPECT_EQ(form->ctrWords.caption, u"4");
    EXPECT_EQ(h.counts(), 2);
}

TEST_F(WindowBehaviour, CountButtonIsDeadWhileAutoCountIsOn) {
    click(*form, form->btnCountManual);
    EXPECT_EQ(h.counts(), 1);
}

TEST_F(WindowBehaviour, ShapeOptionRecountsInTheCurrentModeEitherWay) {
    for (bool autoCount : {true, false}) {
        SCOPED_TRACE(autoCount);
        choose(*form, form->chkAllowAutoCount, autoCount);
        choose(*form, form->optActiveWorkbook, true);
        click(*form, form->btnCountManual);
        ASSERT_EQ(form->ctrWords.caption, u"4");
        int before = h.counts();
        choose(*form, form->chkIncludeShapes, false);
        EXPECT_EQ(h.counts(), before + 1);
        EXPECT_EQ(form->ctrWords.caption, u"3");
        choose(*form, form->chkIncludeShapes, true);
        EXPECT_EQ(h.counts(), before + 2);
        EXPECT_EQ(form->ctrWords.caption, u"4");
        choose(*form, form->optActiveSheet, true);
        click(*form, form->btnCountManual);
    }
}

TEST(StatisticsWindowDrag, AfterADragLayoutsNeitherCountNorAnimate) {
    for (const char16_t* handle : {u"Frame1", u"Image1", u"lblMe"}) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(handle)));
        Harness h2;
        h2.open(BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"one").build());
        auto f = h2.state.statisticsWindow();
        f->onLayout();
        Control& c = f->control(handle);
        ASSERT_TRUE(c.onMouseDown);
        c.onMouseDown();
        EXPECT_TRUE(f->windowDragged);
        EXPECT_EQ(h2.ui->drags, 1);
        auto navigations = h2.ui->navigations;
        f->onLayout();
        choose(*f, f->chkAllowAutoCount, false);
        f->onLayout();
        EXPECT_EQ(h2.ui->navigations, navigations);
        EXPECT_EQ(h2.counts(), 1);
    }
}

TEST_F(WindowBehaviour, WithoutAutoCountAMoveStartsTheAnimationAndLeavesItRunning) {
    choose(*form, form->chkAllowAutoCount, false);
    form->onLayout();
    EXPECT_EQ(h.ui->navigations.back(), progressPage);
    EXPECT_EQ(form->WebBrowser1.url, progressPage);
    EXPECT_EQ(h.counts(), 1);
    EXPECT_EQ(form->ctrWords.caption, u"1");
}

TEST_F(WindowBehaviour, ExitButtonCloses) {
    click(*form, form->cmdExit);
    EXPECT_TRUE(form->unloaded());
    EXPECT_FALSE(h.state.hasStatisticsWindow());
}

// Closing by any way the user has drops the window; the next one starts
// again from its design state.
TEST(StatisticsWindowClosing, ClosedWindowComesBackInDesignState) {
    for (Action::Kind closing : {Action::Kind::Click, Action::Kind::Escape, Action::Kind::Close}) {
        SCOPED_TRACE(int(closing));
        Harness h;
        h.state.langTable.reset(); // the design captions, to compare with
        h.open(BookBuilder().worksheet(u"Sheet1").cell(u"A1", u"one").build());
        h.ui->script = {
            act(Action::Kind::Untick, u"chkAllowAutoCount"),
            act(Action::Kind::Select, u"optSelectedCells"),
            act(Action::Kind::Untick, u"chkIncludeShapes"),
            act(closing, closing == Action::Kind::Click ? u"cmdExit" : u""),
        };
        h.connect.btnCountActiveSheet_Click();
        EXPECT_FALSE(h.lastShown.shown) << "closed by the user, not at the end of the script";
        ASSERT_TRUE(h.window);
        EXPECT_TRUE(h.window->unloaded());
        EXPECT_FALSE(h.window->chkIncludeShapes.value);
        EXPECT_FALSE(h.state.hasStatisticsWindow());

        auto reopened = h.state.statisticsWindow();
        EXPECT_NE(reopened, h.window);
        expectDesignState(*reopened);
    }
}

} // namespace

namespace {

std::shared_ptr<WorkbookModel> threeSheets() {
    return BookBuilder()
        .worksheet(u"Sheet1")
        .cell(u"A1", u"one two")
        .shape(textBox(u"box"))
        .worksheet(u"Sheet2")
        .cell(u"B2", u"three four five")
        .worksheet(u"Sheet3", 0)
        .cell(u"C3", u"six")
        .build();
}

struct Figures {
    std::u16string words, chars, charsSpaces, visible, hidden, status;
    bool operator==(const Figures&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Figures& f) {
    return os << testing::PrintToString(f.words) << " " << testing::PrintToString(f.chars) << " "
              << testing::PrintToString(f.charsSpaces) << " " << testing::PrintToString(f.visible) << " "
              << testing::PrintToString(f.hidden) << " status " << testing::PrintToString(f.status);
}

Figures figuresOf(const addin::frmWC& w) {
    return {w.ctrWords.caption,         w.ctrChars.caption,        w.ctrCharsSpaces.caption,
            w.ctrSheetsVisible.caption, w.ctrSheetsHidden.caption, w.lblStatus.caption};
}

// What one undisturbed count of the mode shows.
Figures undisturbed(void (addin::Connect::*command)()) {
    Harness h;
    h.open(threeSheets());
    (h.connect.*command)();
    EXPECT_EQ(h.counts(), 1);
    return figuresOf(*h.window);
}

using Command = void (addin::Connect::*)();
const std::pair<const char*, Command> modes[] = {
    {"active sheet", &addin::Connect::btnCountActiveSheet_Click},
    {"active workbook", &addin::Connect::btnCountAllSheets_Click},
    {"selected cells", &addin::Connect::btnCountSelectedCells_Click},
};

} // namespace

// A count never starts inside a running count: what would start one during
// a pass (a layout, a Count click, a shape option click already queued when
// the options were disabled) is dropped, and the counters are never cleared
// under the running pass.
TEST(StatisticsWindowDuringCount, NothingStartsASecondCount) {
    enum class Disturbance { Move, CountClick, ShapeClick };
    for (auto [modeName, command] : modes) {
        for (Disturbance d : {Disturbance::Move, Disturbance::CountClick, Disturbance::ShapeClick}) {
            SCOPED_TRACE(std::string(modeName) + " " + std::to_string(int(d)));
            const Figures expected = undisturbed(command);
            Harness h;
            h.open(threeSheets());
            std::shared_ptr<addin::frmWC> form = h.state.statisticsWindow();
            addin::frmWC* raw = form.get();
            form.reset();
            if (d == Disturbance::CountClick) {
                // The window opens without counting; the user presses Count,
                // then presses it again while that count runs.
                raw->setValue(raw->chkAllowAutoCount, false);
                h.ui->script = {act(Action::Kind::Click, u"btnCountManual"),
                                act(Action::Kind::Click, u"btnCountManual", 1)};
            } else if (d == Disturbance::Move) {
                h.ui->script = {act(Action::Kind::Move, u"", 1), act(Action::Kind::Move, u"", 2)};
            } else {
                h.ui->pumpListeners.push_back([&h, raw] {
                    if (h.ui->pumps == 1) raw->chkIncludeShapes.onClick();
                });
            }
            (h.connect.*command)();
            EXPECT_TRUE(h.ui->script.empty());
            EXPECT_EQ(h.counts(), 1);
            ASSERT_TRUE(h.window);
            EXPECT_EQ(figuresOf(*h.window), expected);
            EXPECT_TRUE(h.lastShown.shown);
        }
    }
}

// Closing during a count takes effect when the count ends: the figures are
// complete and the window is not destroyed under the running pass.
TEST(StatisticsWindowDuringCount, CloseTakesEffectWhenTheCountEnds) {
    struct Case {
        Command command;
        Action::Kind closing;
        const char16_t* control;
        bool droppedDuringCount; // the exit button is disabled in the workbook pass
    };
    const Case cases[] = {
        {&addin::Connect::btnCountActiveSheet_Click, Action::Kind::Close, u"", false},
        {&addin::Connect::btnCountActiveSheet_Click, Action::Kind::Escape, u"", false},
        {&addin::Connect::btnCountActiveSheet_Click, Action::Kind::Click, u"cmdExit", false},
        {&addin::Connect::btnCountAllSheets_Click, Action::Kind::Close, u"", false},
        {&addin::Connect::btnCountAllSheets_Click, Action::Kind::Escape, u"", true},
        {&addin::Connect::btnCountAllSheets_Click, Action::Kind::Click, u"cmdExit", true},
        {&addin::Connect::btnCountSelectedCells_Click, Action::Kind::Close, u"", false},
        {&addin::Connect::btnCountSelectedCells_Click, Action::Kind::Escape, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.closing));
        const Figures expected = undisturbed(c.command);
        Harness h;
        h.open(threeSheets());
        h.ui->script = {act(c.closing, c.control, 1)};
        int pumpsAfterClose = 0;
        h.ui->pumpListeners.push_back([&] {
            if (h.ui->pumps < 2) return;
            ++pumpsAfterClose;
            ASSERT_TRUE(h.state.hasStatisticsWindow());
            EXPECT_FALSE(h.state.statisticsWindow()->unloaded());
        });
        (h.connect.*c.command)();
        EXPECT_TRUE(h.ui->script.empty());
        EXPECT_GT(pumpsAfterClose, 0);
        EXPECT_EQ(h.counts(), 1);
        ASSERT_TRUE(h.window);
        EXPECT_TRUE(h.window->unloaded());
        EXPECT_FALSE(h.state.hasStatisticsWindow());
        EXPECT_EQ(figuresOf(*h.window), expected);
        EXPECT_TRUE(h.window->Frame7.enabled);
        EXPECT_TRUE(h.window->cmdExit.enabled);
        // Dropped closes leave the window open until the user closes it later.
        EXPECT_EQ(h.lastShown.shown, c.droppedDuringCount);
    }
}
