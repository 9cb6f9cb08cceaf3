#pragma once
// Workbooks built by hand for the Wine tests (there is no .xlsx reader on
// Windows).
#include "host/Variant.h"
#include "host/embedded/Model.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace books {

using host::embedded::ShapeModel;
using host::embedded::WorkbookModel;

class BookBuilder {
public:
    explicit BookBuilder(std::u16string name);
    BookBuilder& worksheet(std::u16string name, int visible = -1);
    BookBuilder& chartSheet(std::u16string name, int visible = -1);
    BookBuilder& cell(std::u16string_view a1, host::Variant value);
    BookBuilder& shape(ShapeModel shape);
    BookBuilder& select(std::u16string_view areas);
    BookBuilder& activate();
    std::shared_ptr<WorkbookModel> build();

private:
    std::shared_ptr<WorkbookModel> book_;
};

ShapeModel textBox(std::u16string text);
ShapeModel group(std::vector<ShapeModel> items);
ShapeModel picture();

// Three worksheets (one hidden), a chart sheet, text, numbers, an error,
// shapes with text; "Notes" is active with B2:C3 selected.
std::shared_ptr<WorkbookModel> report();

} // namespace books
