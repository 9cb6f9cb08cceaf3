#pragma once
// The Office Ribbon as the add-in's callbacks see it: the Ribbon object that
// re-asks its controls, and the control a callback is asked for.
#include <string>

namespace platform::ribbon {

class RibbonUI {
public:
    virtual ~RibbonUI() = default;
    // Every control of the add-in is asked again for its label, picture,
    // visibility and pressed state.
    virtual void Invalidate() = 0;
    // Only the control with this id is asked again.
    virtual void InvalidateControl(const std::u16string& controlId) = 0;
};

class RibbonControl {
public:
    virtual ~RibbonControl() = default;
    virtual std::u16string Id() = 0;
};

} // namespace platform::ribbon
