#pragma once
// Office's Ribbon objects as the add-in's callbacks see them, and the
// pictures the callbacks hand back.
//
// The Ribbon and its controls are called late-bound, by name, as Office's
// own objects are reached: that rests only on the documented member names,
// not on our hand-made declarations of Office's interfaces matching their
// vtables slot for slot (a wrong name fails with 438, a wrong slot would
// crash), and any object that answers the names will do.
#include "com/Handles.h"

#include "host/com/Dispatch.h"
#include "platform/ribbon/Ribbon.h"

#include <ocidl.h>
#include <olectl.h>

namespace lexitally::com {

class RibbonUiObject : public platform::ribbon::RibbonUI {
public:
    explicit RibbonUiObject(IDispatch* ribbon) : ribbon_(win::com_ptr<IDispatch>(ribbon)) {}
    void Invalidate() override;
    void InvalidateControl(const std::u16string& controlId) override;
    // The object as it was handed over, for the myRibbon property.
    IDispatch* get() const { return ribbon_.get(); }

private:
    host::com::Dispatch ribbon_;
};

// Any object that answers Id; Nothing fails like VB (91) when asked.
class RibbonControlObject : public platform::ribbon::RibbonControl {
public:
    explicit RibbonControlObject(IDispatch* control) : control_(win::com_ptr<IDispatch>(control)) {}
    std::u16string Id() override;

private:
    host::com::Dispatch control_;
};

// A bitmap resource of our own module (US English) as a new picture object
// that owns its bitmap. Throws HResultError when it can't be made.
win::com_ptr<IPictureDisp> loadPicture(int resourceId);

} // namespace lexitally::com
