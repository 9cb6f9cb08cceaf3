#pragma once
// The statistics window: the figures of one count, the mode and shape
// options, and the progress strip. It runs the counting passes itself.
#include "platform/ui/Form.h"

namespace addin {

class AddinState;

class frmWC : public platform::ui::Form {
public:
    explicit frmWC(AddinState& state);

    platform::ui::Control& Frame1;
    platform::ui::Control& lblMe;
    platform::ui::Control& Image1;
    platform::ui::Control& cmdExit;
    platform::ui::Control& Frame6;
    platform::ui::Control& WebBrowser1;
    platform::ui::Control& Frame3;
    platform::ui::Control& lblWordsCap;
    platform::ui::Control& ctrWords;
    platform::ui::Control& lblCharsNoSpacesCap;
    platform::ui::Control& ctrChars;
    platform::ui::Control& lblCharsWithSpacesCap;
    platform::ui::Control& ctrCharsSpaces;
    platform::ui::Control& lblSheetsCap;
    platform::ui::Control& ctrSheetsVisible;
    platform::ui::Control& lblSheetsHiddenCap;
    platform::ui::Control& ctrSheetsHidden;
    platform::ui::Control& Frame4;
    platform::ui::Control& Frame7;
    platform::ui::Control& optActiveSheet;
    platform::ui::Control& optActiveWorkbook;
    platform::ui::Control& optSelectedCells;
    platform::ui::Control& chkIncludeShapes;
    platform::ui::Control& chkAllowAutoCount;
    platform::ui::Control& btnCountManual;
    platform::ui::Control& Frame5;
    platform::ui::Control& lblStatus;

    bool windowDragged = false;

    void showProgressBar();
    void hideProgressBar();
    void fillStats();

    void UserForm_Initialize();
    void UserForm_Layout();
    void btnCountManual_Click();
    void chkIncludeShapes_Click();
    void chkAllowAutoCount_Click();
    void optActiveSheet_Click();
    void optActiveWorkbook_Click();
    void optSelectedCells_Click();
    void Frame1_MouseDown();
    void Image1_MouseDown();
    void lblMe_MouseDown();
    void cmdExit_Click();

    // Closing while a count runs takes effect when the count ends.
    void requestClose() override;

private:
    void initWindow();
    void countByMode();
    // A mode option's click: that mode's pass alone, when auto count is on
    // and the window has shown its first figures.
    void autoCount(void (*pass)(AddinState&, frmWC&));
    // Runs one count (progress, pass, figures) unless one is running already.
    template <class F> void runCount(F&& passes);
    void beginDrag();

    AddinState& state_;
    bool closePending_ = false;
};

} // namespace addin
