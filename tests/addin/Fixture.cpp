#include "Fixture.h"

#include "host/Text.h"
#include "host/embedded/A1.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace fixture {

using host::embedded::Cell;
using host::embedded::CellKind;
using host::embedded::SheetKind;
using host::embedded::SheetModel;

BookBuilder::BookBuilder(std::u16string name) : book_(std::make_shared<WorkbookModel>()) {
    book_->name = std::move(name);
    book_->path = u"C:\\Books\\" + book_->name;
}

BookBuilder& BookBuilder::worksheet(std::u16string name, int visible) {
    auto sheet = std::make_shared<SheetModel>();
    sheet->name = std::move(name);
    sheet->visible = visible;
    book_->sheets.push_back(std::move(sheet));
    return *this;
}

BookBuilder& BookBuilder::chartSheet(std::u16string name, int visible) {
    worksheet(std::move(name), visible);
    book_->sheets.back()->kind = SheetKind::Chart;
    return *this;
}

BookBuilder& BookBuilder::cell(std::u16string_view a1, host::Variant value) {
    auto area = host::embedded::parseArea(a1);
    if (!area || area->rows() != 1 || area->cols() != 1) throw std::invalid_argument("not one cell");
    SheetModel& sheet = *book_->sheets.back();
    sheet.noteUsed(area->row1, area->col1);
    if (value.isEmpty()) return *this;
    Cell c{};
    c.row = area->row1;
    c.col = static_cast<uint16_t>(area->col1);
    switch (value.kind()) {
    case host::Variant::Kind::Number:
        c.kind = CellKind::Number;
        c.number = value.number();
        break;
    case host::Variant::Kind::Text:
        c.kind = CellKind::Text;
        c.text = book_->texts.add(value.text());
        break;
    case host::Variant::Kind::Boolean:
        c.kind = CellKind::Boolean;
        c.boolean = value.boolean();
        break;
    case host::Variant::Kind::Error:
        c.kind = CellKind::Error;
        c.error = static_cast<int32_t>(value.error());
        break;
    case host::Variant::Kind::Empty: break;
    }
    sheet.cells.push_back(c);
    return *this;
}

BookBuilder& BookBuilder::shape(ShapeModel shape) {
    book_->sheets.back()->shapes.push_back(std::move(shape));
    return *this;
}

BookBuilder& BookBuilder::select(std::u16string_view areas) {
    auto parsed = host::embedded::parseAreas(areas);
    if (!parsed) throw std::invalid_argument("not a selection");
    book_->sheets.back()->selection = std::move(*parsed);
    return *this;
}

BookBuilder& BookBuilder::activate() {
    book_->activeSheet = book_->sheets.size() - 1;
    return *this;
}

std::shared_ptr<WorkbookModel> BookBuilder::build() {
    for (auto& sheet : book_->sheets)
        sheet->finish();
    return book_;
}

ShapeModel textBox(std::u16string text) {
    ShapeModel s;
    s.type = 17;
    s.name = u"TextBox";
    s.hasText = true;
    s.text = std::move(text);
    return s;
}

ShapeModel autoShape(std::u16string text) {
    ShapeModel s = textBox(std::move(text));
    s.type = 1;
    s.name = u"Rectangle";
    return s;
}

ShapeModel smartArt(std::vector<std::u16string> items) {
    ShapeModel s;
    s.type = 24;
    s.name = u"Diagram";
    for (auto& text : items) {
        ShapeModel item;
        item.type = 1;
        item.hasText = true;
        item.text = std::move(text);
        s.items.push_back(std::move(item));
    }
    return s;
}

ShapeModel group(std::vector<ShapeModel> items) {
    ShapeModel s;
    s.type = 6;
    s.name = u"Group";
    s.items = std::move(items);
    return s;
}

ShapeModel picture() {
    ShapeModel s;
    s.type = 13;
    s.name = u"Picture";
    return s;
}

ShapeModel embeddedChart() {
    ShapeModel s;
    s.type = 3;
    s.name = u"Chart";
    return s;
}

Counts countsOf(const addin::Statistics& s) {
    return {s.totalWords, s.totalChars, s.totalCharsSpaces, s.totalSheetsVisible, double(s.totalSheetsHidden)};
}

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{words " << c.words << ", chars " << c.chars << ", with spaces " << c.charsSpaces << ", visible "
              << c.visible << ", hidden " << c.hidden << "}";
}

const std::u16string progressPage = u"about:<html><body scroll='no' "
                                    u"style='background-color:#EDEDED;border-style:none'>"
                                    u"<img src='C:\\Addin\\pb.gif'></img></body></html>";
const std::u16string blankPage =
    u"about:<html><body scroll='no' style='background-color:#EDEDED;border-style:none'></body></html>";

Harness::Harness()
    : excel(host::embedded::EmbeddedExcel::create()), ui(std::make_shared<platform::ui::HeadlessUi>()),
      state(ui, u"C:\\Addin"), connect(state) {
    ui->pumpListeners.push_back([this] {
        excel->processPendingMessages();
        if (!state.hasStatisticsWindow()) return;
        window = state.statisticsWindow();
        statuses.push_back(window->lblStatus.caption);
    });
    ui->onShown = [this](platform::ui::Form& form) {
        if (dynamic_cast<addin::frmWC*>(&form) && state.hasStatisticsWindow()) window = state.statisticsWindow();
    };
    ui->beforeClose = [this](platform::ui::Form& form) {
        auto* wc = dynamic_cast<addin::frmWC*>(&form);
        if (!wc) return;
        lastShown = Shown{true,
                          wc->ctrWords.caption,
                          wc->ctrChars.caption,
                          wc->ctrCharsSpaces.caption,
                          wc->ctrSheetsVisible.caption,
                          wc->ctrSheetsHidden.caption,
                          wc->lblStatus.caption,
                          wc->Frame7.enabled,
                          wc->cmdExit.enabled};
    };
    connect.OnConnection(excel);
}

Harness::~Harness() { connect.OnDisconnection(); }

int Harness::counts() const {
    return static_cast<int>(std::count(ui->navigations.begin(), ui->navigations.end(), blankPage));
}

std::vector<std::u16string> languageTable(size_t fields) {
    std::vector<std::u16string> table;
    for (size_t i = 0; i < fields; ++i)
        table.push_back(u"F" + host::utf16(std::to_string(i)));
    return table;
}

platform::ui::Action act(platform::ui::Action::Kind kind, std::u16string control, int atPump) {
    return platform::ui::Action{kind, std::move(control), atPump, {}};
}

void click(platform::ui::Form& form, platform::ui::Control& c) {
    if (form.isLive(c) && c.onClick) c.onClick();
}

void choose(platform::ui::Form& form, platform::ui::Control& c, bool value) {
    if (form.isLive(c)) form.setValue(c, value);
}

} // namespace fixture
