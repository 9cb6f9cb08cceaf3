#pragma once
// LXT2.dll with fake host objects: which host is kept as Excel.
#include "ServerFixture.h"

namespace lxt2test {

void checkHosts(const Server& server);

} // namespace lxt2test
