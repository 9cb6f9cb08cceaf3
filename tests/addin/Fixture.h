#pragma once
// Workbooks built by hand for the add-in tests, and a harness that connects
// the add-in to an embedded Excel with a scripted headless UI.
#include "addin/AddinState.h"
#include "addin/Connect.h"
#include "addin/forms/frmWC.h"
#include "host/Variant.h"
#include "host/embedded/EmbeddedExcel.h"
#include "host/embedded/Model.h"
#include "platform/ui/Headless.h"
#include "tests/support/BookBuilder.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace fixture {

using host::embedded::ShapeModel;
using host::embedded::WorkbookModel;

using testbooks::autoShape;
using testbooks::BookBuilder;
using testbooks::embeddedChart;
using testbooks::group;
using testbooks::picture;
using testbooks::smartArt;
using testbooks::textBox;

// The five counters, for comparing with AddinState::stats.
struct Counts {
    double words = 0, chars = 0, charsSpaces = 0, visible = 0, hidden = 0;
    bool operator==(const Counts&) const = default;
};
Counts countsOf(const addin::Statistics& s);
std::ostream& operator<<(std::ostream& os, const Counts& c);

// What the statistics window showed when it was closed.
struct Shown {
    bool shown = false;
    std::u16string words, chars, charsSpaces, visible, hidden, status;
    bool frame7Enabled = false, exitEnabled = false;
};

class Harness {
public:
    Harness();
    ~Harness();

    std::shared_ptr<host::embedded::EmbeddedExcel> excel;
    std::shared_ptr<platform::ui::HeadlessUi> ui;
    addin::AddinState state;
    addin::Connect connect;

    // The status line at every processing of pending messages while a
    // statistics window exists.
    std::vector<std::u16string> statuses;
    // The statistics window last seen (shown or counting), kept past its
    // unloading.
    std::shared_ptr<addin::frmWC> window;
    // The statistics window's state right before the user closed it.
    Shown lastShown;

    void open(std::shared_ptr<WorkbookModel> book) { excel->addWorkbook(std::move(book)); }
    // Counts run so far: each one ends by hiding the progress strip.
    int counts() const;
};

// The progress strip's pages: the animation and the blank page.
extern const std::u16string progressPage;
extern const std::u16string blankPage;

// A 34-field language table whose field i reads "F<i>".
std::vector<std::u16string> languageTable(size_t fields = 34);

// One scripted user action for the topmost window.
platform::ui::Action act(platform::ui::Action::Kind kind, std::u16string control = {}, int atPump = 0);

// Acts as a user's click does: a control that is disabled, hidden or inside
// a disabled frame does not react.
void click(platform::ui::Form& form, platform::ui::Control& c);
void choose(platform::ui::Form& form, platform::ui::Control& c, bool value);

} // namespace fixture
