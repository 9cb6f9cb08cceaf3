#pragma once
// The host interfaces over a real Excel, through late-bound IDispatch calls
// by name. Excel's error values and COM exceptions become HostError with
// Excel's numbers.
#include "host/Excel.h"

#include <memory>
#include <oaidl.h>

namespace host::com {

// Excel's own interface of its Application object, _Application.
extern const IID iidExcelApplication;

// Wraps Excel's Application object (AddRefs it; released with the last
// object handed out from it). Null for an object that isn't Excel's
// application, as it doesn't answer _Application.
std::shared_ptr<Application> wrapApplication(IDispatch* application);

// The IDispatch behind a range handed out by wrapApplication, or null; so a
// COM caller's Range argument can be turned into a host::Range and back.
std::shared_ptr<Range> wrapRange(IDispatch* range);

// The other way: the Excel object behind a range from wrapApplication or
// wrapRange (not AddRef'd), or null for any other range.
IDispatch* dispatchOf(Range& range);

// The same pair for a command bar control: an Excel control from a COM
// caller (AddRef'd; null for null), and the object behind a control from
// here (not AddRef'd), or null.
std::shared_ptr<CommandBarControl> wrapControl(IDispatch* control);
IDispatch* dispatchOf(CommandBarControl& control);

} // namespace host::com
