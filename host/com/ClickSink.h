#pragma once
// Connects a handler to a command bar button's Click event: a small sink
// object advised on the button's connection point for its events.
#include "host/Excel.h"
#include "host/com/Dispatch.h"

#include <memory>

namespace host::com {

// The event interface of command bar buttons.
extern const IID iidCommandBarButtonEvents;

std::unique_ptr<EventConnection> connectClick(const Dispatch& button, ClickHandler handler);

} // namespace host::com
