#include "platform/win32/Win32Ui.h"

namespace platform::win32 {

namespace {
struct Id {
    std::u16string_view name;
    int id;
};
// Kept once chosen: tests and tools find the controls by these.
constexpr Id ids[] = {
    {u"Frame1", 1001},
    {u"lblMe", 1002},
    {u"Image1", 1003},
    {u"cmdExit", 1004},
    {u"Frame6", 1005},
    {u"WebBrowser1", 1006},
    {u"Frame3", 1007},
    {u"lblWordsCap", 1008},
    {u"ctrWords", 1009},
    {u"lblCharsNoSpacesCap", 1010},
    {u"ctrChars", 1011},
    {u"lblCharsWithSpacesCap", 1012},
    {u"ctrCharsSpaces", 1013},
    {u"lblSheetsCap", 1014},
    {u"ctrSheetsVisible", 1015},
    {u"lblSheetsHiddenCap", 1016},
    {u"ctrSheetsHidden", 1017},
    {u"Frame4", 1018},
    {u"Frame7", 1019},
    {u"optActiveSheet", 1020},
    {u"optActiveWorkbook", 1021},
    {u"optSelectedCells", 1022},
    {u"chkIncludeShapes", 1023},
    {u"chkAllowAutoCount", 1024},
    {u"btnCountManual", 1025},
    {u"Frame5", 1026},
    {u"lblStatus", 1027},
    {u"lblMessageHeading", 1101},
    {u"Frame2", 1102},
    {u"lblMessage", 1103},
    {u"CommandButton1", 1104},
    {u"Shape1", 1201},
    {u"Label2", 1202},
    {u"Shape2", 1203},
    {u"Label21", 1204},
    {u"Command1", 1205},
    {u"lblNoBrowser", 1301},
    {u"cmdOpenInBrowser", 1302},
};
} // namespace

int controlId(std::u16string_view name) {
    for (const auto& i : ids)
        if (i.name == name) return i.id;
    return 0;
}

} // namespace platform::win32
