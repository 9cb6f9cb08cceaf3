#pragma once
// Workbooks built by hand for the Wine tests (there is no .xlsx reader on
// Windows).
#include "host/Variant.h"
#include "host/embedded/Model.h"
#include "tests/support/BookBuilder.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace books {

using host::embedded::ShapeModel;
using host::embedded::WorkbookModel;

using testbooks::BookBuilder;
using testbooks::group;
using testbooks::picture;
using testbooks::textBox;

// Three worksheets (one hidden), a chart sheet, text, numbers, an error,
// shapes with text; "Notes" is active with B2:C3 selected.
std::shared_ptr<WorkbookModel> report();

} // namespace books
