#pragma once
// The connect class: the add-in's entry. Excel connects and disconnects it;
// its public members are the add-in's automation interface.
#include "addin/AddinState.h"
#include "host/Excel.h"

#include <memory>
#include <string>

namespace addin {

class Connect {
public:
    explicit Connect(AddinState& state) : state_(state) {}

    // Connection events. Neither ever fails towards Excel.
    void OnConnection(std::shared_ptr<host::Application> application, int connectMode = 0);
    void OnDisconnection(int removeMode = 0);
    void OnAddInsUpdate() {}
    void OnStartupComplete() {}
    void OnBeginShutdown() {}

    // The word count of a range, as text ("12", or "Error 2042").
    host::Variant WordCount(host::Range& text);
    void callWordCount();

    // Ribbon count buttons; the control is not used.
    void btnCountActiveSheet_Click();
    void btnCountAllSheets_Click();
    void btnCountSelectedCells_Click();

    // The legacy menu.
    void txtRemoverMB_Add();
    void remMenuBar();

    AddinState& state() { return state_; }

private:
    void loadLanguage(const std::u16string& code);
    void setupCompanion();
    void uninstallCompanion();
    std::u16string getRegSetting(const std::u16string& name, const std::u16string& key);

    enum class Mode { ActiveSheet, ActiveWorkbook, SelectedCells };
    void countCommand(Mode mode);

    AddinState& state_;
};

// Selects the mode's option in the statistics window and shows it modally.
void launchWordCount(AddinState& state, platform::ui::Control& modeOption);

} // namespace addin
