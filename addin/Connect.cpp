#include "addin/Connect.h"

#include "addin/ExcelVersion.h"
#include "addin/Resume.h"
#include "addin/Settings.h"
#include "addin/counting/Areas.h"
#include "addin/counting/Formulas.h"
#include "addin/forms/frmAlert.h"
#include "addin/forms/frmWC.h"
#include "host/HostError.h"

namespace addin {

void Connect::OnConnection(std::shared_ptr<host::Application> application, int) {
    step([&] { state_.xlApp = std::move(application); });
    // An unreadable version counts as 11: English and the legacy menu.
    if (condition([&] { return versionNumber(deref(state_.xlApp).version()) <= 11; })) {
        step([&] { state_.langCode = u"En"; });
        step([&] { loadLanguage(state_.langCode); });
        step([&] { txtRemoverMB_Add(); });
    } else {
        step([&] { state_.langCode = getRegSetting(u"lid", settingsKey); });
        step([&] {
            if (state_.langCode.size() != 2) state_.langCode = u"En";
        });
        step([&] { loadLanguage(state_.langCode); });
    }
    step([&] { setupCompanion(); });
}

void Connect::OnDisconnection(int) {
    if (condition([&] { return versionNumber(deref(state_.xlApp).version()) <= 11; })) {
        step([&] { remMenuBar(); });
    }
    step([&] { uninstallCompanion(); });
    step([&] { state_.xlApp.reset(); });
    step([&] {
        state_.menuButtons.reset();
        state_.menuButton.reset();
    });
}

host::Variant Connect::WordCount(host::Range& text) {
    deref(state_.xlApp);
    // Measured on the range's own worksheet, area by area, each cell once.
    auto ws = text.worksheet();
    double words = 0;
    for (const auto& area : disjointAreas(text.address())) {
        host::Variant v = deref(ws).evaluate(wordFormula(area));
        if (!v.isNumber()) return host::Variant(host::toText(v));
        words += v.number();
    }
    return host::Variant(host::toText(host::Variant(words)));
}

void Connect::callWordCount() { countCommand(Mode::ActiveSheet); }
void Connect::btnCountActiveSheet_Click() { countCommand(Mode::ActiveSheet); }
void Connect::btnCountAllSheets_Click() { countCommand(Mode::ActiveWorkbook); }
void Connect::btnCountSelectedCells_Click() { countCommand(Mode::SelectedCells); }

void Connect::countCommand(Mode mode) {
    if (deref(deref(state_.xlApp).workbooks()).count() != 0) {
        auto form = state_.statisticsWindow();
        platform::ui::Control& option = mode == Mode::ActiveSheet      ? form->optActiveSheet
                                        : mode == Mode::ActiveWorkbook ? form->optActiveWorkbook
                                                                       : form->optSelectedCells;
        launchWordCount(state_, option);
    } else {
        auto alert = state_.alertWindow();
        alert->lblMessage.caption = state_.msgNoWorkbook;
        state_.ui().showModal(*alert);
    }
}

void Connect::btnExit_Click() { disconnectAddin(state_); }

void disconnectAddin(AddinState& state) {
    std::shared_ptr<host::COMAddIns> addIns;
    step([&] { addIns = deref(state.xlApp).comAddIns(); });
    std::shared_ptr<host::COMAddIn> addIn;
    step([&] { addIn = deref(addIns).item(u"Lexitally.Connect"); });
    step([&] { deref(addIn).setConnect(false); });
}

void launchWordCount(AddinState& state, platform::ui::Control& modeOption) {
    step([&] {
        auto alert = state.alertWindow();
        alert->lblMessageHeading.caption = state.langField(4);
    });
    std::shared_ptr<frmWC> form;
    step([&] { form = state.statisticsWindow(); });
    step([&] { deref(form).setValue(modeOption, true); });
    step([&] { deref(form).lblStatus.caption = u"Analayzing...Please Wait"; });
    step([&] { state.ui().showModal(deref(form)); });
}

std::u16string Connect::getRegSetting(const std::u16string& name, const std::u16string& key) {
    return addin::getRegSetting(name, key);
}

} // namespace addin
