#pragma once
// One worksheet part: its cells, used range and selection, streamed.
#include "host/embedded/Model.h"
#include "host/embedded/XlsxSharedStrings.h"
#include "host/embedded/XlsxZip.h"

#include <cstdint>
#include <string>

namespace host::embedded::xlsx {

struct WorksheetResult {
    std::string drawingId; // relationship id of the sheet's drawing, if any
};

// Fills sheet (and book.texts) from the part and calls sheet.finish();
// cellCount is the workbook's running total, checked against the limits.
WorksheetResult readWorksheet(ZipPackage& package, const std::string& part, WorkbookModel& book, SheetModel& sheet,
                              const SharedStrings& strings, uint64_t& cellCount);

} // namespace host::embedded::xlsx
