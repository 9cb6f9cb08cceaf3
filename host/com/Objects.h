#pragma once
// The host objects over Excel's IDispatch objects, for the pieces of
// host/com that hand them out.
#include "host/Excel.h"
#include "host/com/Dispatch.h"

#include <memory>

namespace host::com {

std::shared_ptr<CommandBarControl> wrapControl(Dispatch control);

} // namespace host::com
