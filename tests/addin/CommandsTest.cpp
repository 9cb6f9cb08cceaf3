/*
 * Each command handler of addin::Connect is driven through the fixture's Harness. With a workbook
 * open, every handler must lay out the statistics window with only its own mode option set and the
 * status "Analayzing...Please Wait", then show it once with a count. Without a workbook, only the
 * alert appears, captioned from state.msgNoWorkbook. The alert window titled from the language
 * table is reused by the next no-workbook alert. Whichever way the alert is closed, its window is
 * gone afterwards.
 */
#include "Fixture.h"
#include "addin/forms/frmAlert.h"
#include "addin/forms/frmWC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fixture;
using platform::ui::Action;

// Holds a member pointer to one handler, called as (h.connect.*run)(), and the option expected to
// be the only one set at the window's first layout.
struct Command {
    const char* name;
    void (addin::Connect::*run)();
    const char16_t* option; // the mode option it selects
};

// callWordCount is expected to pick the same mode as btnCountActiveSheet_Click.
const Command commands[] = {
    {"btnCountActiveSheet_Click", &addin::Connect::btnCountActiveSheet_Click, u"optActiveSheet"},
    {"btnCountAllSheets_Click", &addin::Connect::btnCountAllSheets_Click, u"optActiveWorkbook"},
    {"btnCountSelectedCells_Click", &addin::Connect::btnCountSelectedCells_Click, u"optSelectedCells"},
    {"callWordCount", &addin::Connect::callWordCount, u"optActiveSheet"},
};

// The three mode options read at layout to find which are set.
const char16_t* const options[] = {u"optActiveSheet", u"optActiveWorkbook", u"optSelectedCells"};

TEST(Commands, WithAWorkbookOpenShowTheStatisticsInTheirMode) {
    for (const Command& c : commands) {
        // A personal macro book counts as an open workbook too, with the same expected result.
        for (const char16_t* bookName : {u"Book1.xlsx", u"PERSONAL.XLSB"}) {
            SCOPED_TRACE(c.name);
            Harness h;
            h.open(BookBuilder(bookName).worksheet(u"Sheet1").cell(u"A1", u"one two").select(u"A1").build());

            // The window as the command will find it; its layout is watched to
            // see what the command prepared before the first count.
            auto form = h.state.statisticsWindow();
            // A raw pointer, so the hook owns nothing and the window's lifetime stays with the
            // harness state.
            addin::frmWC* raw = form.get();
            std::u16string statusAtLayout;
            std::vector<std::u16string> selectedAtLayout;
            // The previous handler is kept and called after recording, so the window still lays
            // out as it otherwise would.
            auto layout = form->onLayout;
            form->onLayout = [raw, layout, &statusAtLayout, &selectedAtLayout] {
                // Recording stops once an option has been seen, so later layouts, after counting
                // has changed the status, don't overwrite what was prepared before the first
                // count.
                if (selectedAtLayout.empty()) {
                    statusAtLayout = raw->lblStatus.caption;
                    for (const char16_t* o : options) {
                        if (raw->control(o).value) selectedAtLayout.push_back(o);
                    }
                }
                layout();
            };
            // The test's own reference is dropped before the command runs, so the final
            // hasStatisticsWindow check sees only what the command left.
            form.reset();

            (h.connect.*c.run)();
            EXPECT_EQ(statusAtLayout, u"Analayzing...Please Wait");
            EXPECT_EQ(selectedAtLayout, std::vector<std::u16string>{c.option});
            EXPECT_EQ(h.ui->shownForms, std::vector<std::u16string>{u"Word Count - Statistics"});
            EXPECT_TRUE(h.lastShown.shown);
            EXPECT_EQ(h.lastShown.status, u"");
            // "one two" in A1 gives two words.
            EXPECT_EQ(h.lastShown.words, u"2");
            EXPECT_EQ(h.counts(), 1);
            EXPECT_FALSE(h.state.hasStatisticsWindow());
        }
    }
}

TEST(Commands, WithoutAWorkbookShowTheAlertOnly) {
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.state.msgNoWorkbook = u"Please open a workbook first.";
        std::u16string heading, message;
        // Captions are read while the alert is shown, since no alert window remains afterwards.
        h.ui->onShown = [&](platform::ui::Form& f) {
            if (auto* alert = dynamic_cast<addin::frmAlert*>(&f)) {
                heading = alert->lblMessageHeading.caption;
                message = alert->lblMessage.caption;
            }
        };
        EXPECT_NO_THROW((h.connect.*c.run)());
        EXPECT_EQ(h.ui->shownForms, std::vector<std::u16string>{u"Lexitally"});
        EXPECT_EQ(heading, u"Lexitally");
        EXPECT_EQ(message, u"Please open a workbook first.");
        EXPECT_FALSE(h.state.hasStatisticsWindow());
        EXPECT_FALSE(h.state.hasAlertWindow());
        // No status text may be written when there is nothing to count.
        EXPECT_TRUE(h.statuses.empty());
    }
}

// The launcher titles the alert window from the language table and leaves it
// hidden; the next no-workbook alert shows that window, and once closed the
// alert starts from its design heading again.
TEST(Commands, AlertHeadingFollowsTheLastLaunch) {
    Harness h;
    auto table = languageTable();
    // Entry 4 is set apart from the design heading "Lexitally", so each heading shows which source
    // it came from.
    table[4] = u"Word Count";
    h.state.langTable = table;
    std::vector<std::u16string> headings;
    h.ui->onShown = [&](platform::ui::Form& f) {
        if (auto* alert = dynamic_cast<addin::frmAlert*>(&f)) headings.push_back(alert->lblMessageHeading.caption);
    };

    // No workbook yet: this alert shows and closes, leaving no window.
    h.connect.btnCountActiveSheet_Click();
    EXPECT_FALSE(h.state.hasAlertWindow());

    h.open(BookBuilder().worksheet(u"Sheet1").build());
    // With a workbook open, the window is titled from entry 4 and left hidden instead of shown.
    h.connect.btnCountAllSheets_Click();
    ASSERT_TRUE(h.state.hasAlertWindow());
    EXPECT_EQ(h.state.alertWindow()->lblMessageHeading.caption, u"Word Count");
    // Closing unsaved leaves no workbook, so the next two commands take the no-workbook path.
    h.excel->workbooks()->item(1)->close(false);

    h.connect.btnCountActiveSheet_Click();
    h.connect.btnCountSelectedCells_Click();
    // The first alert after the launch reuses the titled window; once it has closed, the next
    // starts from the design heading again.
    EXPECT_EQ(headings, (std::vector<std::u16string>{u"Lexitally", u"Word Count", u"Lexitally"}));
    EXPECT_FALSE(h.state.hasAlertWindow());
}

TEST(Commands, AlertClosesByEnterEscapeAndItsButton) {
    for (Action::Kind closing : {Action::Kind::Enter, Action::Kind::Escape, Action::Kind::Click, Action::Kind::Close}) {
        SCOPED_TRACE(int(closing));
        Harness h;
        bool closedByScriptEnd = false;
        // The flag must stay false: the scripted action alone ends the alert, before beforeClose
        // is reached.
        h.ui->beforeClose = [&](platform::ui::Form&) { closedByScriptEnd = true; };
        // Only Click needs a target, the alert's CommandButton1.
        h.ui->script = {act(closing, closing == Action::Kind::Click ? u"CommandButton1" : u"")};
        h.connect.btnCountActiveSheet_Click();
        EXPECT_EQ(h.ui->shownForms, std::vector<std::u16string>{u"Lexitally"});
        EXPECT_FALSE(closedByScriptEnd);
        // An empty script shows the action was consumed.
        EXPECT_TRUE(h.ui->script.empty());
        EXPECT_FALSE(h.state.hasAlertWindow());
    }
}

} // namespace
