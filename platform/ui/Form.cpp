#include "platform/ui/Form.h"

#include <stdexcept>

namespace platform::ui {

Control& Form::add(std::u16string name, ControlKind kind, std::u16string container, std::u16string caption) {
    auto c = std::make_unique<Control>();
    c->name = std::move(name);
    c->kind = kind;
    c->container = std::move(container);
    c->caption = std::move(caption);
    controls_.push_back(std::move(c));
    return *controls_.back();
}

Control* Form::find(std::u16string_view name) {
    for (auto& c : controls_) {
        if (c->name == name) return c.get();
    }
    return nullptr;
}

Control& Form::control(std::u16string_view name) {
    if (auto* c = find(name)) return *c;
    throw std::out_of_range("no such control");
}

void Form::setValue(Control& c, bool value) {
    if (c.kind == ControlKind::OptionButton) {
        if (!value) {
            c.value = false;
            return;
        }
        if (c.value) return; // selecting the selected option raises nothing
        for (auto& other : controls_) {
            if (other.get() != &c && other->kind == ControlKind::OptionButton && other->container == c.container) {
                other->value = false;
            }
        }
        c.value = true;
        if (c.onClick) c.onClick();
    } else if (c.kind == ControlKind::CheckBox) {
        if (c.value == value) return;
        c.value = value;
        if (c.onClick) c.onClick();
    } else {
        c.value = value;
    }
}

bool Form::isLive(const Control& c) const {
    const Control* cur = &c;
    for (int depth = 0; cur && depth < 64; ++depth) {
        if (!cur->enabled || !cur->visible) return false;
        if (cur->container.empty()) return true;
        cur = const_cast<Form*>(this)->find(cur->container);
    }
    return cur == nullptr;
}

void Form::unload() {
    if (unloaded_) return;
    unloaded_ = true;
    if (onUnload) {
        auto handler = std::move(onUnload);
        onUnload = nullptr;
        handler();
    }
}

} // namespace platform::ui
