#include "platform/win32/Layout.h"

#include <map>
#include <string>

namespace platform::win32 {

namespace {

constexpr unsigned darkRed = 0x800000;
constexpr double large = 9.75, small = 8.25;

Placement place(double x, double y, double width, double height, double points = small, bool bold = false,
                std::optional<unsigned> colour = std::nullopt, Align align = Align::Left) {
    Placement p;
    p.x = x, p.y = y, p.width = width, p.height = height;
    p.fontPoints = points;
    p.bold = bold;
    p.textColor = colour;
    p.align = align;
    return p;
}

struct Entry {
    std::u16string_view name;
    Placement place;
};

// The statistics window, 239 x 278 points: title row, progress strip,
// figures, options, the auto-count row and the status line.
const Entry statistics[] = {
    {u"Frame1", place(0, 0, 239, 278)},
    {u"lblMe", place(28, 8, 180, 14, large, true, darkRed)},
    {u"Image1", place(7, 5, 18, 18)},
    {u"cmdExit", place(213, 5, 19, 17, small, true)},
    {u"Frame6", place(6, 27, 227, 21)},
    {u"WebBrowser1", place(2, 2, 223, 17)},
    {u"Frame3", place(6, 52, 227, 90)},
    {u"lblWordsCap", place(8, 6, 140, 14, large)},
    {u"ctrWords", {152, 6, 67, 14, large, false, std::nullopt, Align::Right}},
    {u"lblCharsNoSpacesCap", place(8, 22, 140, 14, large)},
    {u"ctrChars", {152, 22, 67, 14, large, false, std::nullopt, Align::Right}},
    {u"lblCharsWithSpacesCap", place(8, 38, 140, 14, large)},
    {u"ctrCharsSpaces", {152, 38, 67, 14, large, false, std::nullopt, Align::Right}},
    {u"lblSheetsCap", place(8, 54, 140, 14, large)},
    {u"ctrSheetsVisible", {152, 54, 67, 14, large, false, std::nullopt, Align::Right}},
    {u"lblSheetsHiddenCap", place(8, 70, 140, 14, large)},
    {u"ctrSheetsHidden", {152, 70, 67, 14, large, false, std::nullopt, Align::Right}},
    {u"Frame4", place(149, 6, 2, 78)},
    {u"Frame7", place(6, 146, 227, 74)},
    {u"optActiveSheet", place(8, 5, 210, 14, small)},
    {u"optActiveWorkbook", place(8, 20, 210, 14, small)},
    {u"optSelectedCells", place(8, 35, 210, 14, small)},
    {u"chkIncludeShapes", place(8, 53, 214, 14, small)},
    {u"chkAllowAutoCount", place(9, 227, 140, 14, small)},
    {u"btnCountManual", place(167, 224, 66, 20, large, true, darkRed)},
    {u"Frame5", place(6, 250, 227, 22)},
    {u"lblStatus", place(10, 255, 219, 13, small)},
};

// The alert window, 234 x 107 points: the heading over an inner panel with
// the icon, the wrapped message and OK at its lower right.
const Entry alert[] = {
    {u"Frame1", place(0, 0, 234, 107)},
    {u"lblMessageHeading", place(9, 7, 216, 14, large, true)},
    {u"Frame2", place(6, 25, 222, 76)},
    {u"Image1", place(8, 8, 18, 18)},
    {u"lblMessage", place(34, 8, 180, 40, large)},
    {u"CommandButton1", place(158, 51, 56, 19, small)},
};

// The about window, 449 x 179 points: the about text on a white panel, the
// vendor line on another beside OK.
constexpr unsigned darkGrey = 0x404040, white = 0xFFFFFF, blue = 0x0000FF, border = 0xB4B4B4;

Placement text(Placement p, const wchar_t* face, std::optional<unsigned> back, bool underline = false) {
    p.face = face;
    p.backColor = back;
    p.underline = underline;
    return p;
}

const Entry about[] = {
    {u"Shape1", text(place(8, 8, 433, 124, small, false, border), L"Verdana", white)},
    {u"Label2", text(place(18, 16, 413, 110, 9.75, false, darkGrey), L"Trebuchet MS", white)},
    {u"Shape2", text(place(8, 140, 340, 31, small, false, border), L"Verdana", white)},
    {u"Label21", text(place(16, 149, 324, 14, small, false, blue), L"Verdana", white, true)},
    {u"Command1", place(362, 143, 79, 25, small)},
};

// The feedback window, 305 x 287 points: the page above, Close Window
// centred below it; the line and button that stand in for a page that
// cannot be shown sit in the page's place.
Placement browserArea() {
    Placement p = place(0, 0, 305, 250);
    p.browser = true;
    return p;
}
const Entry feedback[] = {
    {u"WebBrowser1", browserArea()},
    {u"CommandButton1", place(95, 256, 115, 24, 9, true, darkGrey)},
    {u"lblNoBrowser", place(12, 100, 281, 16, 9, false, darkGrey, Align::Center)},
    {u"cmdOpenInBrowser", place(87, 124, 131, 24, small)},
};

struct Known {
    std::u16string_view caption;
    const Entry* begin;
    const Entry* end;
    std::optional<unsigned> background; // when the model leaves the default white
};

// The about window's caption: its title pushed towards the middle by spaces.
const std::u16string aboutCaption = std::u16string(47, u' ') + u"About Lexitally v2.0";

const Known known[] = {
    {u"Word Count - Statistics", std::begin(statistics), std::end(statistics), {}},
    {u"Lexitally", std::begin(alert), std::end(alert), 0xECECEC},
    {aboutCaption, std::begin(about), std::end(about), {}},
    {u"Send Feedback or Report Bugs ", std::begin(feedback), std::end(feedback), {}},
};

} // namespace

FormLayout::FormLayout(platform::ui::Form& form) : background_(form.background) {
    const Known* table = nullptr;
    for (const auto& k : known)
        if (k.caption == form.caption()) table = &k;
    if (table && table->background && form.background == 0xFFFFFF) background_ = *table->background;

    std::map<std::u16string, double> nextY; // container -> free line for unknown controls
    for (const auto& c : form.controls()) {
        const Entry* found = nullptr;
        if (table)
            for (const Entry* e = table->begin; e != table->end; ++e)
                if (e->name == c->name) found = e;
        if (found) {
            placements_.push_back(found->place);
            continue;
        }
        // Below the caption of a frame that has one.
        const platform::ui::Control* box = c->container.empty() ? nullptr : form.find(c->container);
        const double top = box && !box->caption.empty() ? 18.0 : 6.0;
        double& y = nextY.try_emplace(c->container, top).first->second;
        Placement p = place(6, y, 200, 15);
        if (c->kind == platform::ui::ControlKind::CommandButton) p.width = 70, p.height = 20;
        if (c->kind == platform::ui::ControlKind::Frame || c->kind == platform::ui::ControlKind::WebBrowser)
            p.height = 60;
        y += p.height + 4;
        placements_.push_back(p);
    }
}

} // namespace platform::win32
