// host/com against the Excel stand-in: every operation the add-in calls,
// through late-bound IDispatch calls, with Excel's error numbers.
#include "Books.h"
#include "StandIn.h"
#include "tests/windows/Check.h"

#include "host/HostError.h"
#include "host/Text.h"
#include "host/com/ClickSink.h"
#include "host/com/ComError.h"
#include "host/com/ComHost.h"
#include "host/com/Dispatch.h"
#include "host/com/VariantConvert.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using host::ErrorValue;
using host::Variant;
using lexitally::win::unique_variant;

// Turns a Variant into readable text for failure messages; a kind outside the switch falls through
// to "?".
std::string show(const Variant& v) {
    switch (v.kind()) {
    case Variant::Kind::Empty: return "Empty";
    case Variant::Kind::Number: return "number " + host::utf8(host::toText(v));
    case Variant::Kind::Text: return "text \"" + host::utf8(v.text()) + "\"";
    case Variant::Kind::Boolean: return v.boolean() ? "True" : "False";
    case Variant::Kind::Error: return "error " + std::to_string(static_cast<int>(v.error()));
    }
    return "?";
}

// The error number a call fails with; 0 when it succeeds.
int errorOf(const std::function<void()>& f, std::string* description = nullptr) {
    // Only host::HostError is caught and turned into a number, so any other exception escapes to
    // the caller. On success, description is left as it was.
    try {
        f();
        return 0;
    } catch (const host::HostError& e) {
        // The message is copied only when the caller asked for it; a null pointer skips it.
        if (description) *description = e.what();
        return e.number();
    }
}

// The do/while(0) makes the macro one statement, and the (void) cast drops the result. #expr puts
// the source text of the call in the message, so a failure names the call and the number it
// actually gave.
#define CHECK_ERROR(number, expr)                                                                                      \
    do {                                                                                                               \
        int got_ = errorOf([&] { (void)(expr); });                                                                     \
        CHECK_MSG(got_ == (number), #expr " failed with " + std::to_string(got_));                                     \
    } while (0)

// Each case builds a raw VARIANT, converts it with toHost and then back with toVariant, and
// expects the same host value.
void conversions() {
    struct Case {
        const char* what;
        std::function<void(VARIANT&)> fill;
        Variant expected;
    };
    const Case cases[] = {
        {"empty", [](VARIANT&) {}, Variant()},
        {"null", [](VARIANT& v) { V_VT(&v) = VT_NULL; }, Variant()},
        {"short", [](VARIANT& v) { V_VT(&v) = VT_I2, V_I2(&v) = -7; }, Variant(-7)},
        {"long", [](VARIANT& v) { V_VT(&v) = VT_I4, V_I4(&v) = 123456; }, Variant(123456)},
        {"single", [](VARIANT& v) { V_VT(&v) = VT_R4, V_R4(&v) = 2.5f; }, Variant(2.5)},
        {"currency", [](VARIANT& v) { V_VT(&v) = VT_CY, V_CY(&v).int64 = 12345; }, Variant(1.2345)},
        {"byte", [](VARIANT& v) { V_VT(&v) = VT_UI1, V_UI1(&v) = 200; }, Variant(200)},
        {"true", [](VARIANT& v) { V_VT(&v) = VT_BOOL, V_BOOL(&v) = VARIANT_TRUE; }, Variant(true)},
        {"false", [](VARIANT& v) { V_VT(&v) = VT_BOOL, V_BOOL(&v) = VARIANT_FALSE; }, Variant(false)},
        {"text", [](VARIANT& v) { V_VT(&v) = VT_BSTR, V_BSTR(&v) = SysAllocString(L"16.0"); }, Variant(u"16.0")},
        {"null text", [](VARIANT& v) { V_VT(&v) = VT_BSTR, V_BSTR(&v) = nullptr; }, Variant(u"")},
        {"#N/A", [](VARIANT& v) { V_VT(&v) = VT_ERROR, V_ERROR(&v) = static_cast<SCODE>(0x800A07FA); },
         Variant(ErrorValue::NA)},
        {"#DIV/0!", [](VARIANT& v) { V_VT(&v) = VT_ERROR, V_ERROR(&v) = static_cast<SCODE>(0x800A07D7); },
         Variant(ErrorValue::Div0)},
    };
    // Each case fills a fresh unique_variant, so nothing set for one case carries over to the
    // next.
    for (const auto& c : cases) {
        unique_variant v;
        c.fill(*v.get());
        Variant got;
        int err = errorOf([&] { got = host::com::toHost(*v.get()); });
        CHECK_MSG(err == 0 && got == c.expected, std::string(c.what) + ": got " + show(got));
        // Back again, every kind keeps its value.
        if (err == 0) {
            unique_variant back = host::com::toVariant(got);
            CHECK_MSG(host::com::toHost(*back.get()) == got, c.what);
        }
    }
    // By reference reads through.
    LONG n = 9;
    // A bare VARIANT with no wrapper. It only points at the local n, which is still in scope when
    // toHost reads it.
    VARIANT ref;
    V_VT(&ref) = VT_I4 | VT_BYREF;
    V_I4REF(&ref) = &n;
    // With VT_BYREF set, toHost follows V_I4REF to n, so it reads the 9 stored there, not the
    // pointer.
    CHECK(host::com::toHost(ref) == Variant(9));

    // What has no host value is a type mismatch.
    unique_variant missing;
    V_VT(missing.get()) = VT_ERROR;
    V_ERROR(missing.get()) = DISP_E_PARAMNOTFOUND;
    // This VT_ERROR code is not one of Excel's cell errors like the two in the table, so it fails
    // with 13 instead of becoming an ErrorValue.
    CHECK_ERROR(13, host::com::toHost(*missing.get()));
    unique_variant object;
    V_VT(object.get()) = VT_DISPATCH;
    V_DISPATCH(object.get()) = nullptr;
    // An object variant has no host value, even when its pointer is null.
    CHECK_ERROR(13, host::com::toHost(*object.get()));

    // An error value goes out as VT_ERROR with Excel's code.
    unique_variant err = host::com::toVariant(Variant(ErrorValue::Value));
    CHECK(V_VT(err.get()) == VT_ERROR && static_cast<uint32_t>(V_ERROR(err.get())) == 0x800A07DFu);
}

// Maps HRESULTs to VBA-style error numbers. Two inputs can share a number: both the 0x800A0009
// code and DISP_E_BADINDEX give 9, and both member errors give 438.
void errorNumbers() {
    const std::pair<HRESULT, int> cases[] = {
        {static_cast<HRESULT>(0x800A03EC), 1004},
        {static_cast<HRESULT>(0x800A0009), 9},
        {DISP_E_TYPEMISMATCH, 13},
        {DISP_E_BADINDEX, 9},
        {DISP_E_OVERFLOW, 6},
        {DISP_E_MEMBERNOTFOUND, 438},
        {DISP_E_UNKNOWNNAME, 438},
        {DISP_E_BADPARAMCOUNT, 450},
        {DISP_E_PARAMNOTOPTIONAL, 449},
        {E_INVALIDARG, 5},
        {RPC_E_DISCONNECTED, 462},
        {E_FAIL, static_cast<int>(E_FAIL)},
    };
    for (auto [hr, number] : cases) {
        int got = host::com::errorNumber(hr);
        // HRESULT is signed, so to_string prints failure codes as negative decimals.
        CHECK_MSG(got == number, "HRESULT " + std::to_string(hr) + " gave " + std::to_string(got));
    }
}

// Reads an application holding one workbook, books::report(), through the typed wrappers from
// wrapApplication.
void reads() {
    auto excel = host::embedded::EmbeddedExcel::create();
    excel->addWorkbook(books::report());
    auto app = host::com::wrapApplication(standin::application(excel).get());

    CHECK(app->version() == Variant(u"16.0"));
    CHECK(app->workbooks()->count() == 1);
    CHECK(app->workbooks()->item(1)->name() == u"Report.xlsx");
    CHECK(app->activeWorkbook()->name() == u"Report.xlsx");

    auto sheets = app->sheets();
    CHECK(sheets->count() == 4);
    struct SheetCase {
        int index;
        const char16_t* name;
        Variant visible;
        bool worksheet;
    };
    const SheetCase sheetCases[] = {{1, u"Notes", Variant(-1), true},
                                    {2, u"Hidden", Variant(0), true},
                                    {3, u"Chart1", Variant(-1), false},
                                    {4, u"Very", Variant(2), true}};
    for (const auto& c : sheetCases) {
        auto s = sheets->item(c.index);
        CHECK_MSG(s->name() == c.name, host::utf8(s->name()));
        CHECK_MSG(s->visible() == c.visible, host::utf8(c.name) + ": " + show(s->visible()));
        int err = errorOf([&] { s->asWorksheet(); });
        // Only the chart sheet fails the conversion, and it fails with 13, a type mismatch.
        CHECK_MSG(err == (c.worksheet ? 0 : 13), host::utf8(c.name) + " as worksheet: " + std::to_string(err));
    }
    CHECK(app->worksheets()->count() == 3);
    // Worksheets skips the chart, so its item 3 is "Very", which is item 4 in Sheets.
    CHECK(app->activeWorkbook()->worksheets()->item(3)->name() == u"Very");

    auto active = app->activeSheet();
    CHECK(active->name() == u"Notes");
    auto ws = active->asWorksheet();
    CHECK(ws->usedRange()->address() == u"$A$1:$E$6");
    CHECK(app->selection()->address() == u"$B$2:$C$3");
    // A lower-case union address comes back absolute and upper-case, and the comma between the
    // areas is kept.
    CHECK(ws->range(u"a1:b2,D4")->address() == u"$A$1:$B$2,$D$4");
    CHECK(app->selection()->worksheet()->name() == u"Notes");
    // The selection B2:C3 overlaps C3:D9 only in column C of row 3, so the intersection is the
    // single cell $C$3.
    CHECK(app->intersect(*app->selection(), *ws->range(u"C3:D9"))->address() == u"$C$3");

    // Evaluate gives numbers, texts, Booleans and error values.
    struct EvalCase {
        const char16_t* formula;
        Variant expected;
    };
    const EvalCase evals[] = {
        {u"=1+2", Variant(3)},   {u"=LEN(A1)", Variant(19)},           {u"=A1", Variant(u"The quick brown fox")},
        {u"=E6", Variant(true)}, {u"=1/0", Variant(ErrorValue::Div0)}, {u"=D5", Variant(ErrorValue::NA)}};
    for (const auto& c : evals) {
        Variant got = ws->evaluate(c.formula);
        CHECK_MSG(got == c.expected, host::utf8(c.formula) + " gave " + show(got));
    }

    auto shapes = ws->shapes();
    CHECK(shapes->count() == 2);
    CHECK(shapes->item(1)->type() == 17);
    CHECK(shapes->item(1)->textFrameText() == u"A text box with six words");
    CHECK(shapes->item(1)->textEffectText() == u"A text box with six words");
    auto grouped = shapes->item(2);
    CHECK(grouped->type() == 6);
    // A group shape reports its members through groupItemsCount and groupItem, and its items are
    // numbered from 1.
    CHECK(grouped->groupItemsCount() == 2);
    CHECK(grouped->groupItem(1)->textFrameText() == u"grouped words");
    CHECK(grouped->groupItem(2)->type() == 13);

    // Unicode survives both ways.
    auto very = sheets->item(4)->asWorksheet();
    CHECK(very->evaluate(u"=C2") == Variant(u"Ünïcödé text"));
    CHECK(very->range(u"C2")->worksheet()->name() == u"Very");
}

// Every failing call must come back as the VBA-style number Excel would give.
void errors() {
    auto excel = host::embedded::EmbeddedExcel::create();
    excel->addWorkbook(books::report());
    auto app = host::com::wrapApplication(standin::application(excel).get());
    auto ws = app->activeSheet()->asWorksheet();

    CHECK_ERROR(9, app->workbooks()->item(2)); // a bad index
    // Sheets are numbered from 1, so 0 is out of range, just as 2 is for a single workbook.
    CHECK_ERROR(9, app->sheets()->item(0));
    CHECK_ERROR(9, app->addIns()->item(u"No such add-in"));
    CHECK_ERROR(9, app->comAddIns()->item(u"No.Such"));
    CHECK_ERROR(1004, ws->shapes()->item(2)->textFrameText()); // a group has no text frame
    CHECK_ERROR(1004, ws->shapes()->item(1)->groupItemsCount());
    // Unlike the other collections, which give 9 for a bad index, Shapes with two items gives 5
    // for item 3.
    CHECK_ERROR(5, ws->shapes()->item(3));
    CHECK_ERROR(13, app->sheets()->item(3)->asWorksheet());
    excel->activateSheet(2); // the chart sheet: its selection is no range
    CHECK_ERROR(13, app->selection());
    excel->activateSheet(0);

    // The exception's description comes through.
    std::string description;
    CHECK(errorOf([&] { ws->range(u"not an address"); }, &description) == 1004);
    // The text of the HostError must carry Excel's own method and object names.
    CHECK_MSG(description == "Method 'Range' of object '_Worksheet' failed", description);

    // Intersect of ranges on different sheets fails in Excel's way.
    auto other = app->sheets()->item(2)->asWorksheet();
    // Ranges on different sheets give 1004. Disjoint ranges on the same sheet give nullptr instead
    // (see nothing()).
    CHECK_ERROR(1004, app->intersect(*ws->range(u"A1"), *other->range(u"A1")));

    // Calls by name: unknown members, wrong argument counts and types.
    host::com::Dispatch excelApp(standin::application(excel));
    // The missing member's name is appended to the standard description in parentheses.
    CHECK(errorOf([&] { excelApp.get(u"NoSuchMember"); }, &description) == 438);
    CHECK_MSG(description == "Object doesn't support this property or method (NoSuchMember)", description);
    CHECK_ERROR(438, excelApp.invoke(u"Version"));       // a property called as a method
    CHECK_ERROR(450, excelApp.call(u"Workbooks", 1, 2)); // too many arguments
    CHECK_ERROR(13, host::com::asObject(excelApp.get(u"Version")));
    auto books = host::com::asObject(excelApp.get(u"Workbooks"));
    CHECK_ERROR(13, books.call(u"Item", u"not a number"));
    CHECK_ERROR(449, books.call(u"Open"));
    // Member lookup ignores case ("version" matches) but needs the whole name ("Versions" fails).
    CHECK(excelApp.hasMember(u"version") && !excelApp.hasMember(u"Versions"));
    auto bar = host::com::asObject(host::com::asObject(excelApp.get(u"CommandBars")).call(u"Item", 1));
    auto menus = host::com::asObject(bar.get(u"Controls"));
    std::vector<host::com::NamedArg> bogus;
    bogus.push_back({u"Bogus", host::com::Arg(1)});
    CHECK_ERROR(448, menus.callNamed(u"Add", bogus));
    CHECK(host::com::asInt(menus.get(u"Count")) == 9); // nothing was added
}

// Without a workbook, the active objects and the selection are null, while Sheets raises 91.
void nothing() {
    auto excel = host::embedded::EmbeddedExcel::create();
    auto app = host::com::wrapApplication(standin::application(excel).get());
    CHECK(app->workbooks()->count() == 0);
    CHECK(app->activeWorkbook() == nullptr);
    CHECK(app->activeSheet() == nullptr);
    CHECK(app->selection() == nullptr);
    CHECK_ERROR(91, app->sheets());

    excel->addWorkbook(books::report());
    auto ws = app->activeSheet()->asWorksheet();
    CHECK(app->intersect(*ws->range(u"A1:B2"), *ws->range(u"D4:E5")) == nullptr);
    CHECK(host::com::wrapApplication(nullptr) == nullptr);
    // Only Excel's application is taken for one.
    CHECK(host::com::wrapApplication(standin::range(ws->range(u"A1")).get()) == nullptr);
    CHECK(host::com::wrapRange(nullptr) == nullptr);

    // A range from host/com and back.
    auto r = ws->range(u"B2");
    IDispatch* d = host::com::dispatchOf(*r);
    // The raw IDispatch taken from a wrapped range can be wrapped again and still gives the same
    // address.
    CHECK(d != nullptr && host::com::wrapRange(d)->address() == u"$B$2");
}

void workbooksAndAddIns() {
    auto excel = host::embedded::EmbeddedExcel::create();
    excel->addWorkbook(books::report());
    excel->setOpener([](const std::u16string& path) -> std::shared_ptr<host::embedded::WorkbookModel> {
        if (path != u"C:\\Addin\\LXT2.xlam") return nullptr;
        return books::BookBuilder(u"LXT2.xlam").worksheet(u"Sheet1").build();
    });
    excel->addInTitles()[u"LXT2.xlam"] = u"Lexitally Tools";
    auto app = host::com::wrapApplication(standin::application(excel).get());

    auto opened = app->workbooks()->open(u"C:\\Addin\\LXT2.xlam");
    CHECK(opened->name() == u"LXT2.xlam");
    CHECK(app->workbooks()->count() == 2);
    CHECK_ERROR(1004, app->workbooks()->open(u"C:\\missing.xlsx"));
    opened->close(false);
    CHECK(app->workbooks()->count() == 1);
    // close(false) is recorded with its flag, and the workbook count drops back to 1.
    CHECK(excel->closings() == (std::vector<host::embedded::Closing>{{u"LXT2.xlam", false}}));

    auto addIns = app->addIns();
    auto added = addIns->add(u"C:\\Addin\\LXT2.xlam");
    CHECK(added->name() == u"LXT2.xlam");
    CHECK(!added->installed());
    // Add-ins are found by title, as set in addInTitles, and the match ignores case.
    addIns->item(u"lexitally tools")->setInstalled(true);
    CHECK(excel->addInList().at(0)->installed);
    CHECK(addIns->item(1)->installed());
    CHECK(addIns->count() == 1);

    app->onKey(u"^+G", u"LXT2.xlam!Count");
    CHECK(excel->keyBindings().at(u"^+G") == u"LXT2.xlam!Count");
    // Binding an empty procedure removes the key's entry rather than storing empty text.
    app->onKey(u"^+G", u"");
    CHECK(excel->keyBindings().count(u"^+G") == 0);

    auto entry = std::make_shared<host::embedded::ComAddInEntry>();
    entry->progId = u"Lexitally.Connect";
    int disconnects = 0;
    entry->onDisconnect = [&] { ++disconnects; };
    excel->comAddInList().push_back(entry);
    auto com = app->comAddIns()->item(u"Lexitally.Connect");
    CHECK(com->connect());
    com->setConnect(false);
    // setConnect(false) runs the entry's onDisconnect exactly once, and connect() then reads
    // false.
    CHECK(disconnects == 1 && !com->connect());

    excel->setVersion(Variant(11));
    CHECK(app->version() == Variant(11));
}

void commandBars() {
    auto excel = host::embedded::EmbeddedExcel::create();
    auto app = host::com::wrapApplication(standin::application(excel).get());
    auto bar = app->commandBars()->item(1);
    CHECK(bar->visible());
    bar->setVisible(false);
    CHECK(!excel->commandBarList()[0]->visible);
    bar->setVisible(true);

    auto menus = bar->controls();
    CHECK(menus->count() == 9);
    CHECK(menus->item(6)->caption() == u"&Tools");
    CHECK(menus->item(6)->controls()->count() == 18);

    // Add(Type:=msoControlPopup, Temporary:=True), with named arguments.
    auto popup = menus->item(6)->controls()->add(10, true);
    auto& tools = excel->commandBarList()[0]->root->children[5];
    CHECK(tools->children.size() == 19);
    auto popupModel = tools->children.back();
    CHECK(popupModel->type == 10 && popupModel->temporary);
    popup->setCaption(u"&Lexitally");
    popup->setTag(u"LXT2");
    popup->setBeginGroup(true);
    CHECK(popup->caption() == u"&Lexitally" && popup->tag() == u"LXT2");
    CHECK(popupModel->beginGroup);

    auto button = popup->controls()->add(1);
    auto buttonModel = popupModel->children.at(0);
    // Without a second argument, add creates a control that is not temporary.
    CHECK(!buttonModel->temporary);
    button->setCaption(u"Word Count");
    button->setFaceId(2);
    button->setStyle(3);
    button->setParameter(Variant(u"1"));
    CHECK(buttonModel->caption == u"Word Count" && buttonModel->faceId == 2 && buttonModel->style == 3);
    CHECK(buttonModel->parameter == Variant(u"1"));
    CHECK(button->type() == 1);
    // A button has no Controls collection, so asking for one fails with 1004.
    CHECK_ERROR(1004, button->controls());

    // Click through the connection point: the handler sees the button and
    // can cancel the default action.
    int clicks = 0;
    std::u16string seen;
    // The returned connection keeps the handler attached. Setting cancel inside the handler must
    // reach the cancel flag passed to click.
    auto connection = button->onClick([&](std::shared_ptr<host::CommandBarControl> ctrl, bool& cancel) {
        ++clicks;
        seen = ctrl ? ctrl->caption() : u"(nothing)";
        cancel = true;
    });
    bool cancel = false;
    host::embedded::EmbeddedExcel::click(buttonModel, cancel);
    CHECK(clicks == 1 && seen == u"Word Count" && cancel);
    // A sink Excel holds keeps the add-in's library loaded.
    CHECK(host::com::liveClickSinks() == 1);

    // A failing handler's error reaches the event's raiser as an error.
    auto failing =
        button->onClick([](std::shared_ptr<host::CommandBarControl>, bool&) { host::raise(host::errors::appDefined); });
    cancel = false;
    // The second handler raises appDefined, and click sees 1004. clicks reaching 2 shows the first
    // handler still ran on this click.
    CHECK_ERROR(1004, host::embedded::EmbeddedExcel::click(buttonModel, cancel));
    CHECK(clicks == 2);
    failing.reset();

    connection.reset();
    host::embedded::EmbeddedExcel::click(buttonModel, cancel);
    // After both connections are reset, a click reaches no handler, and no sink is left alive.
    CHECK(clicks == 2);
    CHECK(buttonModel->clickHandlers.empty());
    CHECK(host::com::liveClickSinks() == 0);

    // Popups raise no Click.
    CHECK_ERROR(1004, popup->onClick([](std::shared_ptr<host::CommandBarControl>, bool&) {}));

    button->remove();
    CHECK(popupModel->children.empty());
    popup->remove();
    // Removing the button and then the popup brings Tools back to its original 18 children.
    CHECK(tools->children.size() == 18);
}

} // namespace

int main() {
    // Exit code 2 marks a failed COM start, so no test runs.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    conversions();
    errorNumbers();
    reads();
    errors();
    nothing();
    workbooksAndAddIns();
    commandBars();
    // Every object host/com was handed has been released.
    CHECK_MSG(standin::liveObjects() == 0, std::to_string(standin::liveObjects()) + " stand-in objects left");
    CoUninitialize();
    // The exit status comes from check::summary, after COM is shut down.
    return check::summary();
}
