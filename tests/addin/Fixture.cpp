#include "Fixture.h"

#include "host/Text.h"
#include "host/embedded/A1.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace fixture {

using host::embedded::Cell;
using host::embedded::CellKind;
using host::embedded::SheetKind;
using host::embedded::SheetModel;

Counts countsOf(const addin::Statistics& s) {
    return {s.totalWords, s.totalChars, s.totalCharsSpaces, s.totalSheetsVisible, double(s.totalSheetsHidden)};
}

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{words " << c.words << ", chars " << c.chars << ", with spaces " << c.charsSpaces << ", visible "
              << c.visible << ", hidden " << c.hidden << "}";
}

const std::u16string progressPage = u"about:<html><body scroll='no' "
                                    u"style='background-color:#EDEDED;border-style:none'>"
                                    u"<img src='C:\\Addin\\pb.gif'></img></body></html>";
const std::u16string blankPage =
    u"about:<html><body scroll='no' style='background-color:#EDEDED;border-style:none'></body></html>";

Harness::Harness()
    : excel(host::embedded::EmbeddedExcel::create()), ui(std::make_shared<platform::ui::HeadlessUi>()),
      state(ui, u"C:\\Addin"), connect(state) {
    ui->pumpListeners.push_back([this] {
        excel->processPendingMessages();
        if (!state.hasStatisticsWindow()) return;
        window = state.statisticsWindow();
        statuses.push_back(window->lblStatus.caption);
    });
    ui->onShown = [this](platform::ui::Form& form) {
        if (dynamic_cast<addin::frmWC*>(&form) && state.hasStatisticsWindow()) window = state.statisticsWindow();
    };
    ui->beforeClose = [this](platform::ui::Form& form) {
        auto* wc = dynamic_cast<addin::frmWC*>(&form);
        if (!wc) return;
        lastShown = Shown{true,
                          wc->ctrWords.caption,
                          wc->ctrChars.caption,
                          wc->ctrCharsSpaces.caption,
                          wc->ctrSheetsVisible.caption,
                          wc->ctrSheetsHidden.caption,
                          wc->lblStatus.caption,
                          wc->Frame7.enabled,
                          wc->cmdExit.enabled};
    };
    connect.OnConnection(excel);
}

Harness::~Harness() { connect.OnDisconnection(); }

int Harness::counts() const {
    return static_cast<int>(std::count(ui->navigations.begin(), ui->navigations.end(), blankPage));
}

std::vector<std::u16string> languageTable(size_t fields) {
    std::vector<std::u16string> table;
    for (size_t i = 0; i < fields; ++i)
        table.push_back(u"F" + host::utf16(std::to_string(i)));
    return table;
}

platform::ui::Action act(platform::ui::Action::Kind kind, std::u16string control, int atPump) {
    return platform::ui::Action{kind, std::move(control), atPump, {}};
}

void click(platform::ui::Form& form, platform::ui::Control& c) {
    if (form.isLive(c) && c.onClick) c.onClick();
}

void choose(platform::ui::Form& form, platform::ui::Control& c, bool value) {
    if (form.isLive(c)) form.setValue(c, value);
}

} // namespace fixture
