#include "addin/AddinState.h"

#include "addin/forms/frmAlert.h"
#include "addin/forms/frmRE.h"
#include "addin/forms/frmUG.h"
#include "addin/forms/frmWC.h"
#include "host/HostError.h"

namespace addin {

AddinState::AddinState(std::shared_ptr<platform::ui::Ui> ui, std::u16string addinFolder)
    : ui_(std::move(ui)), addinFolder_(std::move(addinFolder)) {}

AddinState::~AddinState() = default;

std::shared_ptr<frmWC> AddinState::statisticsWindow() {
    if (!frmWC_) {
        frmWC_ = std::make_shared<frmWC>(*this);
        frmWC_->onUnload = [this] { frmWC_.reset(); };
        frmWC_->UserForm_Initialize();
    }
    return frmWC_;
}

namespace {
// A window's default instance: made on first reference, dropped when it is
// unloaded.
template <class F, class... Args> std::shared_ptr<F> defaultInstance(std::shared_ptr<F>& slot, Args&... args) {
    if (!slot) {
        slot = std::make_shared<F>(args...);
        slot->onUnload = [&slot] { slot.reset(); };
    }
    return slot;
}
} // namespace

std::shared_ptr<frmAlert> AddinState::alertWindow() { return defaultInstance(frmAlert_); }

std::shared_ptr<frmUG> AddinState::aboutWindow() { return defaultInstance(frmUG_, *this); }

std::shared_ptr<frmRE> AddinState::feedbackWindow() { return defaultInstance(frmRE_, *this); }

std::u16string AddinState::addinFile(const std::u16string& name) const {
#ifdef _WIN32
    return addinFolder_ + u"\\" + name;
#else
    return addinFolder_ + u"/" + name;
#endif
}

void AddinState::doEvents() { ui_->processPendingMessages(); }

const std::u16string& AddinState::langField(size_t index) const {
    if (!langTable || index >= langTable->size()) host::raise(host::errors::subscriptOutOfRange);
    return (*langTable)[index];
}

} // namespace addin
