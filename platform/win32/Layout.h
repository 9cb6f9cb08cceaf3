#pragma once
// Where each control of a form sits and how its text is set. The window
// models carry no coordinates, so the known forms have a table here; any
// other control is stacked down the left of its container.
#include "platform/ui/Form.h"

#include <optional>
#include <string_view>

namespace platform::win32 {

enum class Align { Left, Right, Center };

struct Placement {
    // Points, relative to the control's container.
    double x = 0, y = 0, width = 0, height = 0;
    double fontPoints = 8.25;
    bool bold = false;
    std::optional<unsigned> textColor; // 0xRRGGBB; none: the system's
    Align align = Align::Left;
    const wchar_t* face = L"Verdana";
    bool underline = false;
    // A label's background, a shape's fill; none: the window's background.
    std::optional<unsigned> backColor = std::nullopt;
    // A WebBrowser control that hosts the system's browser; otherwise it is
    // our own progress strip.
    bool browser = false;
};

class FormLayout {
public:
    explicit FormLayout(platform::ui::Form& form);

    // The placement of the control at this position in the form.
    const Placement& placement(size_t index) const { return placements_.at(index); }
    // The window's background as 0xRRGGBB.
    unsigned background() const { return background_; }

private:
    std::vector<Placement> placements_;
    unsigned background_;
};

} // namespace platform::win32
