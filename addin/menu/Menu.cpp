// The legacy menu: a popup "&Word Count" in the sixth menu of the worksheet
// menu bar, for Excel versions without the Ribbon.
#include "addin/Connect.h"
#include "addin/Resume.h"
#include "addin/menu/cbLXT2.h"
#include "host/HostError.h"

namespace addin {

namespace {

const std::u16string popupCaption = u"&Word Count";

std::shared_ptr<host::CommandBarControls> sixthMenu(AddinState& state) {
    return deref(deref(deref(deref(deref(state.xlApp).commandBars()).item(1)).controls()).item(6)).controls();
}

} // namespace

void Connect::txtRemoverMB_Add() {
    step([&] { remMenuBar(); });
    step([&] { state_.menuButtons.emplace(); });
    std::shared_ptr<host::CommandBar> bar;
    step([&] { bar = deref(deref(state_.xlApp).commandBars()).item(1); });
    step([&] { deref(bar).setVisible(true); });
    std::shared_ptr<host::CommandBarControl> hostMenu;
    step([&] { hostMenu = deref(deref(bar).controls()).item(6); });
    std::shared_ptr<host::CommandBarControl> popup;
    step([&] { popup = deref(deref(hostMenu).controls()).add(10, false); });
    step([&] { deref(popup).setCaption(popupCaption); });

    struct Row {
        const char16_t* caption;
        int faceId;
        const char16_t* tag;
        bool beginGroup;
    };
    static constexpr Row rows[] = {
        {u"&Word Count...", 65, u"LXS0", false},
        {u"About Lexitally", 487, u"LXS21", true},
        {u"Online &User Guide", 984, u"LXS15", false},
        {u"Remove Word Count Addin", 9101, u"LXS17", true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        std::shared_ptr<host::CommandBarControl> button;
        step([&] { button = deref(deref(popup).controls()).add(1); });
        if (i == 0) {
            step([&] { deref(button).setCaption(r.caption); });
            step([&] { deref(button).setFaceId(r.faceId); });
            step([&] { deref(button).setTag(r.tag); });
            step([&] { deref(button).setStyle(3); });
        } else {
            step([&] { deref(button).setStyle(3); });
            step([&] { deref(button).setCaption(r.caption); });
            step([&] { deref(button).setFaceId(r.faceId); });
            step([&] { deref(button).setTag(r.tag); });
            step([&] { deref(button).setParameter(host::Variant(1.0)); });
            if (r.beginGroup) step([&] { deref(button).setBeginGroup(true); });
        }
        step([&] { state_.menuButton = std::make_shared<cbLXT2>(state_); });
        step([&] { deref(state_.menuButton).cbBtn(button); });
        step([&] { state_.menuButtons.value().push_back(state_.menuButton); });
        step([&] { state_.menuButton.reset(); });
    }
}

void Connect::remMenuBar() {
    auto menu = sixthMenu(state_);
    // Our popup stands at 19 when the menu held Excel's 18 controls before
    // it; elsewhere it is found by its caption, so that no control of
    // Excel's is ever deleted.
    if (deref(menu).count() >= 19) {
        auto at19 = deref(menu).item(19);
        if (deref(at19).caption() == popupCaption) {
            at19->remove();
            return;
        }
    }
    for (int i = deref(menu).count(); i >= 1; --i) {
        auto control = deref(menu).item(i);
        if (deref(control).caption() == popupCaption) {
            control->remove();
            return;
        }
    }
    host::raise(host::errors::subscriptOutOfRange);
}

} // namespace addin
