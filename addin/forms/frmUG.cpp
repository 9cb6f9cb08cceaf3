#include "addin/forms/frmUG.h"

#include "addin/AddinState.h"
#include "addin/Site.h"

namespace addin {

using platform::ui::ControlKind;

frmUG::frmUG(AddinState& state)
    // The spaces push the title towards the middle of the caption bar.
    : Form(std::u16string(47, u' ') + u"About Lexitally v2.0"), Shape1(add(u"Shape1", ControlKind::Shape, u"")),
      Label2(add(u"Label2", ControlKind::Label, u"")), Shape2(add(u"Shape2", ControlKind::Shape, u"")),
      Label21(add(u"Label21", ControlKind::Label, u"", u"Lexitally v2.0 \u00A9 Lexitally. All rights reserved.")),
      Command1(add(u"Command1", ControlKind::CommandButton, u"", u"OK")), state_(state) {
    width = 449;
    height = 179;
    background = 0xEFEFEF;
    Label21.onClick = [this] { Label21_Click(); };
    Command1.onClick = [this] { Command1_Click(); };
    // A dialog with one button: Enter and Esc both mean OK.
    defaultButton = u"Command1";
    cancelButton = u"Command1";
    Form_Load();
}

void frmUG::Form_Load() {
    Label2.caption =
        u"Lexitally is an useful addin for Excel to Count Words in Excel Workbook just like MS Word Inbuilt "
        u"Word Count Utility. It is fast & Reliable and you can save your precious time & Money.\r\n"
        u"\r\n"
        u"Please send your Feedback and Advice to us at : \r\n" +
        contactAddress() + u" or visit " + siteAddress() + u" for more info";
}

void frmUG::BrowseTo(const std::u16string& pstrURL) { state_.shell->openUrl(state_.ui().nativeWindow(*this), pstrURL); }

void frmUG::Label21_Click() { BrowseTo(siteAddress()); }

void frmUG::Command1_Click() { unload(); }

} // namespace addin
