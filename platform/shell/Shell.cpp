#include "platform/shell/Shell.h"

namespace platform::shell {

void NoShell::openUrl(void*, const std::u16string&) {}

void RecordingShell::openUrl(void* owner, const std::u16string& url) { requests.push_back({owner, url}); }

} // namespace platform::shell
