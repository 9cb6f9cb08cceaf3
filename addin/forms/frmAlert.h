#pragma once
// The add-in's own message window: a heading, a message and an OK button.
#include "platform/ui/Form.h"

namespace addin {

class frmAlert : public platform::ui::Form {
public:
    frmAlert();

    platform::ui::Control& Frame1;
    platform::ui::Control& lblMessageHeading;
    platform::ui::Control& Frame2;
    platform::ui::Control& Image1;
    platform::ui::Control& lblMessage;
    platform::ui::Control& CommandButton1;

    void CommandButton1_Click();
};

} // namespace addin
