#pragma once
// LXT2.dll with fake host objects: which host is kept as Excel, and the error
// numbers, sources and descriptions at our COM entries.
#include "ServerFixture.h"

namespace lxt2test {

void checkHosts(const Server& server);
void checkErrors(const Server& server);

} // namespace lxt2test
