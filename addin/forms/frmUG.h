#pragma once
// The about window: what the add-in is, how to reach the vendor, and
// BrowseTo, through which the add-in opens every web page of its own.
#include "platform/ui/Form.h"

#include <string>

namespace addin {

class AddinState;

class frmUG : public platform::ui::Form {
public:
    // Loads the window (Form_Load runs here), without showing it.
    explicit frmUG(AddinState& state);

    platform::ui::Control& Shape1;
    platform::ui::Control& Label2;
    platform::ui::Control& Shape2;
    platform::ui::Control& Label21;
    platform::ui::Control& Command1;

    // Opens the URL in the user's default browser through the shell.
    void BrowseTo(const std::u16string& pstrURL);

    void Form_Load();
    void Label21_Click();
    void Command1_Click();

private:
    AddinState& state_;
};

} // namespace addin
