#include "tests/support/BookBuilder.h"

#include "host/embedded/A1.h"

#include <stdexcept>

namespace testbooks {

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

} // namespace testbooks
