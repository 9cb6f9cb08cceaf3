#pragma once
// LXT2.dll with fake host objects: which host is kept as Excel, the error
// numbers, sources and descriptions at our COM entries, and what keeps the
// DLL loaded.
#include "ServerFixture.h"

namespace lxt2test {

void checkHosts(const Server& server);
void checkErrors(const Server& server);
void checkUnloading(const Server& server);

} // namespace lxt2test
