#pragma once
// The window system on Windows: real dialogs drawn from the window models,
// modal, with their message loop; DoEvents pumps the thread's messages.
#include "platform/ui/Ui.h"

#include <memory>
#include <string_view>
#include <windows.h>

namespace platform::win32 {

// module: the add-in DLL's instance (icons, bitmaps).
std::shared_ptr<platform::ui::Ui> makeUi(HINSTANCE module);

// Every control of a shown form is a child window (frames hold their
// controls as child windows) whose window text is the control's caption and
// whose id comes from its name, the same in every form:
//   frmWC:    Frame1 1001, lblMe 1002, Image1 1003, cmdExit 1004, Frame6 1005,
//             WebBrowser1 1006, Frame3 1007, lblWordsCap 1008, ctrWords 1009,
//             lblCharsNoSpacesCap 1010, ctrChars 1011, lblCharsWithSpacesCap 1012,
//             ctrCharsSpaces 1013, lblSheetsCap 1014, ctrSheetsVisible 1015,
//             lblSheetsHiddenCap 1016, ctrSheetsHidden 1017, Frame4 1018,
//             Frame7 1019, optActiveSheet 1020, optActiveWorkbook 1021,
//             optSelectedCells 1022, chkIncludeShapes 1023,
//             chkAllowAutoCount 1024, btnCountManual 1025, Frame5 1026,
//             lblStatus 1027
//   frmAlert: Frame1 1001, Image1 1003, lblMessageHeading 1101, Frame2 1102,
//             lblMessage 1103, CommandButton1 1104
//   frmUG:    Shape1 1201, Label2 1202, Shape2 1203, Label21 1204, Command1 1205
//   frmRE:    WebBrowser1 1006, CommandButton1 1104, lblNoBrowser 1301,
//             cmdOpenInBrowser 1302
// Other names answer 0 here and get 2000 plus their position in the form. Labels
// are "Static" windows, buttons, option buttons and check boxes "Button"
// windows (their text doubles a literal "&", as buttons underline the
// character after one), frames and the progress strip windows of our own
// classes; shapes are owner-drawn "Static" windows. A WebBrowser control
// that shows pages holds the system's browser inside its window. Find a control with GetDlgItem on its frame, or
// EnumChildWindows over the form's window by id.
int controlId(std::u16string_view name);

// The window classes of frames and of the progress strip.
inline constexpr const wchar_t* frameClass = L"LexitallyFrame";
inline constexpr const wchar_t* stripClass = L"LexitallyStrip";

} // namespace platform::win32
