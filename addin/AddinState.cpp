#include "addin/AddinState.h"

#include "addin/forms/frmAlert.h"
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

std::shared_ptr<frmAlert> AddinState::alertWindow() {
    if (!frmAlert_) {
        frmAlert_ = std::make_shared<frmAlert>();
        frmAlert_->onUnload = [this] { frmAlert_.reset(); };
    }
    return frmAlert_;
}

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
