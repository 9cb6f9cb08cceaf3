#pragma once
// Window models. A form keeps its controls (caption, value, enabled,
// visible) and the event handlers its owner wires to them; showing it,
// modality, message pumping and painting belong to the Ui implementation.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

enum class ControlKind { Frame, Label, Image, CommandButton, OptionButton, CheckBox, WebBrowser, Shape };

struct Control {
    std::u16string name;
    ControlKind kind;
    std::u16string container; // the frame it sits in; empty for the window itself
    std::u16string caption;
    bool value = false; // option buttons and check boxes
    bool enabled = true;
    bool visible = true;
    bool takeFocusOnClick = true;
    std::u16string url; // a WebBrowser control's last navigation

    std::function<void()> onClick;     // buttons, labels; options when selected; check boxes on change
    std::function<void()> onMouseDown; // frames, labels, images
};

class Form {
public:
    explicit Form(std::u16string caption) : caption_(std::move(caption)) {}
    virtual ~Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::u16string& caption() const { return caption_; }
    Control& add(std::u16string name, ControlKind kind, std::u16string container, std::u16string caption = {});
    Control& control(std::u16string_view name);
    Control* find(std::u16string_view name);
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

    // Writes an option button's or check box's value the way the forms
    // runtime does: selecting an option clears the others of its frame and
    // raises its Click; a check box raises Click when its value changes.
    void setValue(Control& c, bool value);

    // Whether the user can reach the control: it and every frame around it
    // are enabled and visible.
    bool isLive(const Control& c) const;

    // Raised when the window is laid out for display, moved or resized.
    std::function<void()> onLayout;

    // The window's close box, Esc and Enter act through these buttons.
    std::u16string cancelButton, defaultButton;

    // A close request from the window's close box; the default unloads.
    virtual void requestClose() { unload(); }
    void unload();
    bool unloaded() const { return unloaded_; }
    // Called once when the window is unloaded; its owner drops it then.
    std::function<void()> onUnload;

    double width = 0, height = 0;   // points
    unsigned background = 0xFFFFFF; // 0xRRGGBB

private:
    std::u16string caption_;
    std::vector<std::unique_ptr<Control>> controls_;
    bool unloaded_ = false;
};

} // namespace platform::ui
