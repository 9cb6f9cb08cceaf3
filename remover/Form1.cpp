#include "remover/Form1.h"

#include "addin/Site.h"

namespace remover::form1 {

std::u16string contactPage() { return addin::sitePage(contactPath); }

} // namespace remover::form1
