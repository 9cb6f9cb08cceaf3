// The embedded Excel's object model: what the add-in relies on from each
// operation it calls.
#include "host/embedded/EmbeddedExcel.h"
#include "host/HostError.h"
#include "host/embedded/A1.h"

#include <gtest/gtest.h>

namespace {

using namespace host;
using namespace host::embedded;

std::shared_ptr<SheetModel> sheet(std::u16string name, SheetKind kind = SheetKind::Worksheet, int visible = -1) {
    auto s = std::make_shared<SheetModel>();
    s->name = std::move(name);
    s->kind = kind;
    s->visible = visible;
    return s;
}

void put(WorkbookModel& book, SheetModel& s, uint32_t row, uint16_t col, std::u16string_view text) {
    Cell c{};
    c.row = row;
    c.col = col;
    c.kind = CellKind::Text;
    c.text = book.texts.add(text);
    s.cells.push_back(c);
    s.noteUsed(row, col);
}

// Two worksheets, a chart sheet between them, one hidden and one very hidden.
std::shared_ptr<WorkbookModel> book() {
    auto b = std::make_shared<WorkbookModel>();
    b->name = u"Book1.xlsx";
    b->sheets = {sheet(u"One"), sheet(u"Chart1", SheetKind::Chart), sheet(u"Two", SheetKind::Worksheet, 0),
                 sheet(u"Three", SheetKind::Worksheet, 2)};
    put(*b, *b->sheets[0], 2, 2, u"b2");
    put(*b, *b->sheets[0], 5, 4, u"d5");
    b->sheets[0]->finish();
    return b;
}

TEST(EmbeddedWorkbook, SheetsHoldEveryKindAndWorksheetsOnlyWorksheets) {
    auto xl = EmbeddedExcel::create();
    xl->addWorkbook(book());
    EXPECT_EQ(xl->sheets()->count(), 4);
    EXPECT_EQ(xl->worksheets()->count(), 3);
    EXPECT_EQ(xl->activeWorkbook()->worksheets()->count(), 3);
    EXPECT_EQ(xl->sheets()->item(2)->name(), u"Chart1");
    EXPECT_EQ(xl->worksheets()->item(2)->name(), u"Two");
    const std::pair<int, double> visibility[] = {{1, -1}, {2, -1}, {3, 0}, {4, 2}};
    for (auto [index, visible] : visibility)
        EXPECT_EQ(xl->sheets()->item(index)->visible(), Variant(visible));
    EXPECT_THROW(xl->sheets()->item(5), HostError);
    EXPECT_THROW(xl->worksheets()->item(0), HostError);
}

TEST(EmbeddedWorkbook, AChartSheetIsNotAWorksheet) {
    auto xl = EmbeddedExcel::create();
    xl->addWorkbook(book());
    xl->activateSheet(1);
    try {
        xl->activeSheet()->asWorksheet();
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), errors::typeMismatch);
    }
    EXPECT_THROW(xl->selection(), HostError);
}

TEST(EmbeddedWorkbook, UsedRangeSpansTheFirstToTheLastUsedRowAndColumn) {
    auto xl = EmbeddedExcel::create();
    xl->addWorkbook(book());
    EXPECT_EQ(xl->worksheets()->item(1)->usedRange()->address(), u"$B$2:$D$5");
    EXPECT_EQ(xl->worksheets()->item(2)->usedRange()->address(), u"$A$1"); // an empty sheet
}

TEST(EmbeddedWorkbook, SelectionAndIntersect) {
    auto xl = EmbeddedExcel::create();
    auto b = book();
    xl->addWorkbook(b);
    auto ws = xl->activeSheet()->asWorksheet();
    EXPECT_EQ(xl->selection()->address(), u"$A$1"); // nothing saved

    struct Case {
        const char16_t* selection;
        const char16_t* common; // with the used range $B$2:$D$5; empty: Nothing
    };
    const Case cases[] = {
        {u"C3:F9", u"$C$3:$D$5"}, {u"A1:B2,D5:E6", u"$B$2,$D$5"}, {u"F1:G9", nullptr},
        {u"A:A", nullptr},        {u"3:3", u"$B$3:$D$3"},
    };
    for (const auto& c : cases) {
        b->sheets[0]->selection = *parseAreas(c.selection);
        auto common = xl->intersect(*xl->selection(), *ws->usedRange());
        if (c.common) {
            ASSERT_TRUE(common);
            EXPECT_EQ(common->address(), c.common);
        } else {
            EXPECT_FALSE(common);
        }
    }
    // Ranges of different sheets have no intersection Excel would compute.
    auto other = xl->worksheets()->item(2)->usedRange();
    EXPECT_THROW(xl->intersect(*ws->usedRange(), *other), HostError);
}

// A book whose cells stay as read keeps the results by sheet and formula.
TEST(EmbeddedWorkbook, EvaluateWorksOnTheSheetItIsCalledOn) {
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "cells fixed" : "cells free");
        auto b = book();
        b->cellsFixed = fixed;
        auto xl = EmbeddedExcel::create();
        xl->addWorkbook(b);
        auto one = xl->worksheets()->item(1);
        auto two = xl->worksheets()->item(2);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(one->evaluate(u"SUM(LEN(B2:D5))"), Variant(4.0));
            EXPECT_EQ(two->evaluate(u"SUM(LEN(B2:D5))"), Variant(0.0));
            EXPECT_EQ(one->evaluate(u"LEN(B2)"), Variant(2.0));
        }
        EXPECT_EQ(b->evaluations.size(), fixed ? 3u : 0u);
        EXPECT_EQ(one->range(u"B2")->worksheet()->name(), u"One");
    }
}

TEST(EmbeddedWorkbook, WorkbooksCountOpenAndClose) {
    auto xl = EmbeddedExcel::create();
    EXPECT_EQ(xl->workbooks()->count(), 0);
    EXPECT_FALSE(xl->activeWorkbook());
    EXPECT_FALSE(xl->activeSheet());
    xl->setOpener([](const std::u16string& path) -> std::shared_ptr<WorkbookModel> {
        if (path != u"there.xlsx") return nullptr;
        return book();
    });
    auto opened = xl->workbooks()->open(u"there.xlsx");
    EXPECT_EQ(xl->workbooks()->count(), 1);
    EXPECT_EQ(xl->activeWorkbook()->name(), u"Book1.xlsx");
    EXPECT_THROW(xl->workbooks()->open(u"elsewhere.xlsx"), HostError);
    opened->close(false);
    EXPECT_EQ(xl->workbooks()->count(), 0);
}

TEST(EmbeddedApplication, VersionIsSixteenUnlessSet) {
    auto xl = EmbeddedExcel::create();
    EXPECT_EQ(xl->version(), Variant(u"16.0"));
    xl->setVersion(Variant(u"11.0"));
    EXPECT_EQ(xl->version(), Variant(u"11.0"));
}

TEST(EmbeddedApplication, AddInsAreFoundByTitleAndAddedByPath) {
    auto xl = EmbeddedExcel::create();
    try {
        xl->addIns()->item(u"Lexitally Utility");
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), errors::subscriptOutOfRange);
    }
    xl->addInTitles()[u"Lexitally 2.0.xla"] = u"Lexitally Utility";
    auto added = xl->addIns()->add(u"C:\\Addin\\Lexitally 2.0.xla");
    EXPECT_EQ(added->name(), u"Lexitally 2.0.xla");
    EXPECT_FALSE(added->installed());
    xl->addIns()->item(u"Lexitally Utility")->setInstalled(true);
    EXPECT_TRUE(added->installed());
    EXPECT_EQ(xl->addIns()->count(), 1);
    xl->addIns()->add(u"C:\\Addin\\Lexitally 2.0.xla"); // known already
    EXPECT_EQ(xl->addIns()->count(), 1);
}

TEST(EmbeddedApplication, DisconnectingAComAddInRaisesItsDisconnection) {
    auto xl = EmbeddedExcel::create();
    int disconnections = 0;
    auto entry = std::make_shared<ComAddInEntry>();
    entry->progId = u"Lexitally.Connect";
    entry->onDisconnect = [&] { ++disconnections; };
    xl->comAddInList().push_back(entry);
    auto addin = xl->comAddIns()->item(u"Lexitally.Connect");
    addin->setConnect(false);
    addin->setConnect(false);
    EXPECT_EQ(disconnections, 1);
    EXPECT_FALSE(addin->connect());
    EXPECT_THROW(xl->comAddIns()->item(u"Other.Connect"), HostError);
}

TEST(EmbeddedApplication, OnKeyBindsAndUnbinds) {
    auto xl = EmbeddedExcel::create();
    xl->onKey(u"^+G", u"showStats");
    EXPECT_EQ(xl->keyBindings().at(u"^+G"), u"showStats");
    xl->onKey(u"^+G", u"");
    EXPECT_EQ(xl->keyBindings().count(u"^+G"), 0u);
}

TEST(EmbeddedCommandBars, TheSixthMenuTakesAPopupAtPositionNineteen) {
    auto xl = EmbeddedExcel::create();
    auto menu = xl->commandBars()->item(1)->controls()->item(6);
    EXPECT_EQ(menu->controls()->count(), 18);
    auto popup = menu->controls()->add(10, false);
    popup->setCaption(u"&Word Count");
    EXPECT_EQ(menu->controls()->item(19)->caption(), u"&Word Count");
    auto button = popup->controls()->add(1);
    button->setTag(u"LXS0");

    int clicks = 0;
    auto connection = button->onClick([&](std::shared_ptr<CommandBarControl> ctrl, bool& cancel) {
        ++clicks;
        EXPECT_EQ(ctrl->tag(), u"LXS0");
        cancel = true;
    });
    auto& model = xl->commandBarList()[0]->root->children[5]->children[18]->children[0];
    bool cancel = false;
    EmbeddedExcel::click(model, cancel);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(cancel);
    connection.reset(); // released sinks hear no more clicks
    EmbeddedExcel::click(model, cancel);
    EXPECT_EQ(clicks, 1);

    menu->controls()->item(19)->remove();
    EXPECT_EQ(menu->controls()->count(), 18);
    EXPECT_THROW(menu->controls()->item(19), HostError);
}

TEST(EmbeddedShapes, TypesAndTexts) {
    auto b = book();
    ShapeModel box{17, u"TextBox 1", true, u"note", {}};
    ShapeModel pic{13, u"Picture 2", false, u"", {}};
    ShapeModel smart{24, u"Diagram 3", false, u"", {{1, u"", true, u"first", {}}, {1, u"", true, u"second", {}}}};
    b->sheets[0]->shapes = {box, pic, smart};
    auto shapes = worksheetOf(b, b->sheets[0])->shapes();
    ASSERT_EQ(shapes->count(), 3);
    EXPECT_EQ(shapes->item(1)->type(), 17);
    EXPECT_EQ(shapes->item(1)->textFrameText(), u"note");
    EXPECT_THROW(shapes->item(2)->textFrameText(), HostError); // a picture has no text frame
    EXPECT_THROW(shapes->item(2)->groupItemsCount(), HostError);
    EXPECT_EQ(shapes->item(3)->groupItemsCount(), 2);
    EXPECT_EQ(shapes->item(3)->groupItem(2)->textEffectText(), u"second");
    EXPECT_THROW(shapes->item(4), HostError);
}

} // namespace
