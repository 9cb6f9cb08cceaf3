#include "addin/forms/frmWC.h"

#include "addin/AddinState.h"
#include "addin/Resume.h"
#include "addin/counting/Passes.h"
#include "host/NumberText.h"

namespace addin {

using platform::ui::ControlKind;

namespace {
const char16_t* const pageStart = u"about:<html><body scroll='no' style='background-color:#EDEDED;border-style:none'>";
const char16_t* const pageEnd = u"</body></html>";

std::u16string digits(double n) { return host::numberText(n); }
} // namespace

frmWC::frmWC(AddinState& state)
    : Form(u"Word Count - Statistics"), Frame1(add(u"Frame1", ControlKind::Frame, u"")),
      lblMe(add(u"lblMe", ControlKind::Label, u"Frame1", u"Word Count - Statistics")),
      Image1(add(u"Image1", ControlKind::Image, u"Frame1")),
      cmdExit(add(u"cmdExit", ControlKind::CommandButton, u"Frame1", u"X")),
      Frame6(add(u"Frame6", ControlKind::Frame, u"Frame1")),
      WebBrowser1(add(u"WebBrowser1", ControlKind::WebBrowser, u"Frame6")),
      Frame3(add(u"Frame3", ControlKind::Frame, u"Frame1")),
      lblWordsCap(add(u"lblWordsCap", ControlKind::Label, u"Frame3", u"Words :")),
      ctrWords(add(u"ctrWords", ControlKind::Label, u"Frame3", u"#")),
      lblCharsNoSpacesCap(add(u"lblCharsNoSpacesCap", ControlKind::Label, u"Frame3", u"Characters (no spaces) :")),
      ctrChars(add(u"ctrChars", ControlKind::Label, u"Frame3", u"#")),
      lblCharsWithSpacesCap(
          add(u"lblCharsWithSpacesCap", ControlKind::Label, u"Frame3", u"Characters (with spaces) :")),
      ctrCharsSpaces(add(u"ctrCharsSpaces", ControlKind::Label, u"Frame3", u"#")),
      lblSheetsCap(add(u"lblSheetsCap", ControlKind::Label, u"Frame3", u"Sheets (Visible) :")),
      ctrSheetsVisible(add(u"ctrSheetsVisible", ControlKind::Label, u"Frame3", u"#")),
      lblSheetsHiddenCap(add(u"lblSheetsHiddenCap", ControlKind::Label, u"Frame3", u"Sheets (Hidden) :")),
      ctrSheetsHidden(add(u"ctrSheetsHidden", ControlKind::Label, u"Frame3", u"#")),
      Frame4(add(u"Frame4", ControlKind::Frame, u"Frame3")), Frame7(add(u"Frame7", ControlKind::Frame, u"Frame1")),
      optActiveSheet(add(u"optActiveSheet", ControlKind::OptionButton, u"Frame7", u"Active Sheet")),
      optActiveWorkbook(add(u"optActiveWorkbook", ControlKind::OptionButton, u"Frame7", u"Active Workbook")),
      optSelectedCells(add(u"optSelectedCells", ControlKind::OptionButton, u"Frame7", u"Selected Cells")),
      chkIncludeShapes(
          add(u"chkIncludeShapes", ControlKind::CheckBox, u"Frame7", u"Include Text Frames, WordArt & Auto Shapes")),
      chkAllowAutoCount(add(u"chkAllowAutoCount", ControlKind::CheckBox, u"", u"Allow Auto Count")),
      btnCountManual(add(u"btnCountManual", ControlKind::CommandButton, u"", u"Count")),
      Frame5(add(u"Frame5", ControlKind::Frame, u"")), lblStatus(add(u"lblStatus", ControlKind::Label, u"")),
      state_(state) {
    width = 239;
    height = 278;
    background = 0xE5E5E5;
    optActiveSheet.value = true;
    chkIncludeShapes.value = true;
    chkAllowAutoCount.value = true;
    btnCountManual.enabled = false;
    btnCountManual.takeFocusOnClick = false;
    cancelButton = u"cmdExit";

    onLayout = [this] { UserForm_Layout(); };
    btnCountManual.onClick = [this] { btnCountManual_Click(); };
    chkIncludeShapes.onClick = [this] { chkIncludeShapes_Click(); };
    chkAllowAutoCount.onClick = [this] { chkAllowAutoCount_Click(); };
    optActiveSheet.onClick = [this] { optActiveSheet_Click(); };
    optActiveWorkbook.onClick = [this] { optActiveWorkbook_Click(); };
    optSelectedCells.onClick = [this] { optSelectedCells_Click(); };
    Frame1.onMouseDown = [this] { Frame1_MouseDown(); };
    Image1.onMouseDown = [this] { Image1_MouseDown(); };
    lblMe.onMouseDown = [this] { lblMe_MouseDown(); };
    cmdExit.onClick = [this] { cmdExit_Click(); };
}

void frmWC::UserForm_Initialize() { initWindow(); }

void frmWC::initWindow() {
    state_.awaitingFirstCount = true;
    windowDragged = false;
    auto caption = [this](platform::ui::Control& c, size_t field) {
        step([&] { c.caption = state_.langField(field); });
    };
    step([&] { lblMe.caption = state_.langField(4) + u" - " + state_.langField(11); });
    caption(lblWordsCap, 12);
    caption(lblCharsNoSpacesCap, 13);
    caption(lblCharsWithSpacesCap, 14);
    caption(lblSheetsCap, 15);
    caption(lblSheetsHiddenCap, 16);
    caption(optActiveSheet, 17);
    caption(optActiveWorkbook, 18);
    caption(optSelectedCells, 19);
    caption(chkIncludeShapes, 20);
    caption(chkAllowAutoCount, 21);
    caption(btnCountManual, 22);
}

void frmWC::showProgressBar() {
    state_.ui().navigate(*this, WebBrowser1,
                         pageStart + (u"<img src='" + state_.addinFolder() + u"\\pb.gif'></img>") + pageEnd);
}

void frmWC::hideProgressBar() { state_.ui().navigate(*this, WebBrowser1, std::u16string(pageStart) + pageEnd); }

void frmWC::fillStats() {
    const Statistics& s = state_.stats;
    ctrWords.caption = digits(s.totalWords);
    ctrChars.caption = digits(s.totalChars);
    ctrCharsSpaces.caption = digits(s.totalCharsSpaces);
    ctrSheetsHidden.caption = digits(s.totalSheetsHidden);
    ctrSheetsVisible.caption = digits(s.totalSheetsVisible);
    lblStatus.caption.clear();
    state_.awaitingFirstCount = false;
    hideProgressBar();
}

template <class F> void frmWC::runCount(F&& passes) {
    // A count started inside a running one would clear the counters the
    // running pass is filling: the click is dropped instead.
    if (state_.countRunning) return;
    state_.countRunning = true;
    step([&] { showProgressBar(); });
    passes();
    step([&] { fillStats(); });
    state_.countRunning = false;
    if (closePending_) unload();
}

void frmWC::countByMode() {
    runCount([this] {
        if (optActiveSheet.value) countActiveSheet(state_, *this);
        if (optActiveWorkbook.value) countActiveWorkbook(state_, *this);
        if (optSelectedCells.value) countSelectedCells(state_, *this);
    });
}

void frmWC::btnCountManual_Click() { countByMode(); }

void frmWC::chkIncludeShapes_Click() { countByMode(); }

void frmWC::chkAllowAutoCount_Click() { btnCountManual.enabled = !chkAllowAutoCount.value; }

void frmWC::autoCount(void (*pass)(AddinState&, frmWC&)) {
    if (chkAllowAutoCount.value && !state_.awaitingFirstCount) runCount([&] { pass(state_, *this); });
}

void frmWC::optActiveSheet_Click() { autoCount(countActiveSheet); }
void frmWC::optActiveWorkbook_Click() { autoCount(countActiveWorkbook); }
void frmWC::optSelectedCells_Click() { autoCount(countSelectedCells); }

void frmWC::UserForm_Layout() {
    if (windowDragged) return;
    if (chkAllowAutoCount.value) {
        countByMode();
    } else if (!state_.countRunning) {
        step([&] { showProgressBar(); });
    }
}

void frmWC::beginDrag() {
    windowDragged = true;
    step([&] { state_.ui().dragWindow(*this); });
}

void frmWC::Frame1_MouseDown() { beginDrag(); }
void frmWC::Image1_MouseDown() { beginDrag(); }
void frmWC::lblMe_MouseDown() { beginDrag(); }

void frmWC::cmdExit_Click() { requestClose(); }

void frmWC::requestClose() {
    if (state_.countRunning) {
        closePending_ = true;
        return;
    }
    unload();
}

} // namespace addin
