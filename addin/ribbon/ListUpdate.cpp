// The language list's download from the site into the add-in folder.
#include "addin/Connect.h"
#include "addin/Resume.h"
#include "addin/Site.h"
#include "addin/forms/frmAlert.h"
#include "host/Text.h"

#include <exception>
#include <optional>

namespace addin {

void Connect::btnUpdateLanguageList_Click() {
    std::optional<platform::http::Response> response;
    step([&] { response = state_.http->get(sitePage(u"/LXT2.txt")); });
    // No answer, an error page or nothing at all: the old list stays, and
    // nothing is said.
    if (!response || response->status < 200 || response->status > 299 || response->text.empty()) return;

    // Written beside the list and then moved over it, so that a failed
    // write never costs the old list.
    const std::u16string target = state_.addinFile(u"LXT2.txt");
    const std::u16string written = target + u".new";
    std::u16string failure;
    try {
        state_.files->writeUnicodeLine(written, response->text);
        state_.files->moveReplacing(written, target);
    } catch (const std::exception& e) {
        state_.files->removeQuietly(written);
        failure = u"The language list could not be saved: " + host::utf16(e.what());
    }

    std::shared_ptr<frmAlert> alert;
    step([&] { alert = state_.alertWindow(); });
    step([&] { deref(alert).lblMessageHeading.caption = state_.langField(4); });
    step([&] { deref(alert).lblMessage.caption = failure.empty() ? state_.msgListUpdated : failure; });
    step([&] { state_.ui().showModal(deref(alert)); });
}

} // namespace addin
