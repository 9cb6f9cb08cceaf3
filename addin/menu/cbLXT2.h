#pragma once
// The legacy menu's click sink: holds one menu button and runs its command
// when the button is clicked.
#include "host/Excel.h"

#include <memory>

namespace addin {

class AddinState;

class cbLXT2 : public std::enable_shared_from_this<cbLXT2> {
public:
    explicit cbLXT2(AddinState& state) : state_(state) {}

    const std::shared_ptr<host::CommandBarControl>& cbBtn() const { return cbBtn_; }
    // Holds the button and connects to its Click event; the previous
    // button's connection ends. A control that raises no Click is refused
    // (HostError) and the held button stays connected.
    void cbBtn(std::shared_ptr<host::CommandBarControl> button);

    // Runs the command of the button's tag; cancels Office's own action for
    // the click except when the count finds no workbook.
    void cbBtn_Click(const std::shared_ptr<host::CommandBarControl>& Ctrl, bool& CancelDefault);

private:
    AddinState& state_;
    std::shared_ptr<host::CommandBarControl> cbBtn_;
    std::unique_ptr<host::EventConnection> click_;
};

} // namespace addin
