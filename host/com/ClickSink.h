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

// Sinks alive now, whether connected or still held by Excel: the library
// that holds their code must stay loaded while there are any.
long liveClickSinks() noexcept;

} // namespace host::com
