#include "addin/forms/frmAlert.h"

namespace addin {

using platform::ui::ControlKind;

frmAlert::frmAlert()
    : Form(u"Lexitally"), Frame1(add(u"Frame1", ControlKind::Frame, u"")),
      lblMessageHeading(add(u"lblMessageHeading", ControlKind::Label, u"Frame1", u"Lexitally")),
      Frame2(add(u"Frame2", ControlKind::Frame, u"Frame1")), Image1(add(u"Image1", ControlKind::Image, u"Frame2")),
      lblMessage(add(u"lblMessage", ControlKind::Label, u"Frame2", u"#")),
      CommandButton1(add(u"CommandButton1", ControlKind::CommandButton, u"Frame2", u"OK")) {
    width = 234;
    height = 107;
    CommandButton1.takeFocusOnClick = false;
    CommandButton1.onClick = [this] { CommandButton1_Click(); };
    // OK is both the Default (Enter) and the Cancel (Esc) button.
    defaultButton = u"CommandButton1";
    cancelButton = u"CommandButton1";
}

void frmAlert::CommandButton1_Click() { unload(); }

} // namespace addin
