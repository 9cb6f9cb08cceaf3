#pragma once
// Workbooks built by hand for the tests of the add-in, on Linux and under
// Wine (where there is no .xlsx reader).
#include "host/Variant.h"
#include "host/embedded/Model.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testbooks {

using host::embedded::ShapeModel;
using host::embedded::WorkbookModel;

// Builds a workbook sheet by sheet; cells and shapes go to the sheet added last.
class BookBuilder {
public:
    explicit BookBuilder(std::u16string name = u"Book1.xlsx");

    BookBuilder& worksheet(std::u16string name, int visible = -1);
    BookBuilder& chartSheet(std::u16string name, int visible = -1);
    // An empty Variant marks the cell as used without giving it a value.
    BookBuilder& cell(std::u16string_view a1, host::Variant value);
    BookBuilder& shape(ShapeModel shape);
    BookBuilder& select(std::u16string_view areas);
    // Makes the sheet added last the active one.
    BookBuilder& activate();

    std::shared_ptr<WorkbookModel> build();

private:
    std::shared_ptr<WorkbookModel> book_;
};

ShapeModel textBox(std::u16string text);
ShapeModel autoShape(std::u16string text);
ShapeModel smartArt(std::vector<std::u16string> items);
ShapeModel group(std::vector<ShapeModel> items);
ShapeModel picture();
ShapeModel embeddedChart();

} // namespace testbooks
