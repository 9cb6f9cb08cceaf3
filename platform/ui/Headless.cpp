#include "platform/ui/Headless.h"

namespace platform::ui {

void HeadlessUi::showModal(Form& form) {
    if (form.unloaded()) return;
    modal_.push_back(&form);
    shownForms.push_back(form.caption());
    if (form.onLayout) form.onLayout();
    if (onShown && !form.unloaded()) onShown(form);
    while (!form.unloaded()) {
        auto it = script.begin();
        while (it != script.end() && (it->atPump != 0 || (!it->form.empty() && it->form != form.caption())))
            ++it;
        if (it != script.end()) {
            Action a = *it;
            script.erase(it);
            deliver(form, a);
            continue;
        }
        // The script is played out: the user closes the window.
        if (beforeClose) beforeClose(form);
        form.requestClose();
        if (!form.unloaded()) form.unload();
    }
    modal_.pop_back();
}

void HeadlessUi::processPendingMessages() {
    ++pumps;
    for (auto& listener : pumpListeners)
        listener();
    if (modal_.empty()) return;
    Form& top = *modal_.back();
    for (auto it = script.begin(); it != script.end();) {
        if (it->atPump == pumps && (it->form.empty() || it->form == top.caption())) {
            Action a = *it;
            it = script.erase(it);
            deliver(top, a);
            if (top.unloaded()) break;
        } else {
            ++it;
        }
    }
}

void HeadlessUi::deliver(Form& form, const Action& a) {
    auto live = [&](const std::u16string& name) -> Control* {
        Control* c = form.find(name);
        return c && form.isLive(*c) ? c : nullptr;
    };
    auto click = [&](const std::u16string& name) {
        if (Control* c = live(name)) {
            if (c->onClick) c->onClick();
        }
    };
    switch (a.kind) {
    case Action::Kind::Click: click(a.control); break;
    case Action::Kind::Tick:
    case Action::Kind::Untick:
        if (Control* c = live(a.control)) form.setValue(*c, a.kind == Action::Kind::Tick);
        break;
    case Action::Kind::Select:
        if (Control* c = live(a.control)) form.setValue(*c, true);
        break;
    case Action::Kind::Drag:
        if (Control* c = live(a.control)) {
            if (c->onMouseDown) c->onMouseDown();
        }
        break;
    case Action::Kind::Move:
        if (form.onLayout) form.onLayout();
        break;
    case Action::Kind::Close: form.requestClose(); break;
    case Action::Kind::Escape:
        if (!form.cancelButton.empty()) click(form.cancelButton);
        break;
    case Action::Kind::Enter:
        if (!form.defaultButton.empty()) click(form.defaultButton);
        break;
    }
}

void HeadlessUi::dragWindow(Form& form) {
    ++drags;
    // The system moves the window with the mouse, which lays it out again.
    if (form.onLayout) form.onLayout();
}

bool HeadlessUi::navigate(Form&, Control& browser, const std::u16string& url) {
    browser.url = url;
    navigations.push_back(url);
    return browserEngine;
}

} // namespace platform::ui
