#include "platform/http/Http.h"

#include <stdexcept>

namespace platform::http {

Response NoHttp::get(const std::u16string&) { throw std::runtime_error("this program downloads nothing"); }

} // namespace platform::http
