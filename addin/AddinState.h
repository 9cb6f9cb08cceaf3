#pragma once
// The add-in's library-level state: what lives as long as the library is
// loaded, shared by every connect object. One per loaded add-in, so a test
// can make a fresh one.
#include "host/Excel.h"
#include "platform/files/Files.h"
#include "platform/files/Resources.h"
#include "platform/http/Http.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Ui.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace addin {

class frmWC;
class frmAlert;
class frmUG;
class frmRE;
class cbLXT2;

// The five figures of a count.
struct Statistics {
    // Whole numbers of any size a count can reach; exact up to 2^53.
    double totalWords = 0;
    double totalChars = 0;
    double totalCharsSpaces = 0;
    double totalSheetsVisible = 0;
    int32_t totalSheetsHidden = 0;
};

class AddinState {
public:
    AddinState(std::shared_ptr<platform::ui::Ui> ui, std::u16string addinFolder);
    ~AddinState();
    AddinState(const AddinState&) = delete;
    AddinState& operator=(const AddinState&) = delete;

    std::shared_ptr<host::Application> xlApp;
    std::u16string langCode;
    // Fields of the loaded language line; absent until something is loaded.
    std::optional<std::vector<std::u16string>> langTable;
    std::optional<std::vector<std::u16string>> langList;
    std::u16string msgNoWorkbook;
    std::u16string msgListUpdated;

    Statistics stats;

    // The legacy menu's click sinks.
    std::optional<std::vector<std::shared_ptr<cbLXT2>>> menuButtons;
    std::shared_ptr<cbLXT2> menuButton;

    // True from the statistics window's set-up until it has shown figures.
    bool awaitingFirstCount = false;
    // True while a counting pass runs: a second one never starts inside it.
    bool countRunning = false;

    // The windows, created on first reference and dropped when unloaded.
    // Callers that show one keep the returned pointer for the duration.
    std::shared_ptr<frmWC> statisticsWindow();
    std::shared_ptr<frmAlert> alertWindow();
    // The about window stays loaded, hidden, when it was loaded only to
    // open a page; showing it and closing it unloads it.
    std::shared_ptr<frmUG> aboutWindow();
    std::shared_ptr<frmRE> feedbackWindow();
    bool hasStatisticsWindow() const { return frmWC_ != nullptr; }
    bool hasAlertWindow() const { return frmAlert_ != nullptr; }
    bool hasAboutWindow() const { return frmUG_ != nullptr; }
    bool hasFeedbackWindow() const { return frmRE_ != nullptr; }

    platform::ui::Ui& ui() { return *ui_; }
    // Lets Excel and the windows process pending messages (DoEvents).
    void doEvents();
    // The folder that holds the add-in's own library, without trailing slash.
    const std::u16string& addinFolder() const { return addinFolder_; }
    // The full path of a file in the add-in folder.
    std::u16string addinFile(const std::u16string& name) const;

    // The files beside the add-in, the web, and the shell that opens pages
    // in the user's browser. Tests put fakes here.
    std::shared_ptr<platform::files::Files> files = std::make_shared<platform::files::StandardFiles>();
    std::shared_ptr<platform::http::Http> http = std::make_shared<platform::http::NoHttp>();
    std::shared_ptr<platform::shell::Shell> shell = std::make_shared<platform::shell::NoShell>();
    // The resources of the add-in's own library file.
    std::shared_ptr<platform::files::Resources> resources = std::make_shared<platform::files::ResourceTable>();

    // Reads a language-table field; throws like an out-of-range subscript
    // when the table is absent or too short.
    const std::u16string& langField(size_t index) const;

private:
    std::shared_ptr<platform::ui::Ui> ui_;
    std::u16string addinFolder_;
    std::shared_ptr<frmWC> frmWC_;
    std::shared_ptr<frmAlert> frmAlert_;
    std::shared_ptr<frmUG> frmUG_;
    std::shared_ptr<frmRE> frmRE_;
};

} // namespace addin
