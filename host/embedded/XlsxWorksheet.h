#pragma once
// One worksheet part: its cells, used range and selection, streamed. Sheets
// may be read while the shared strings are still being read on another
// thread, so a sheet keeps its own texts until linkWorksheet().
#include "host/embedded/Model.h"
#include "host/embedded/XlsxSharedStrings.h"
#include "host/embedded/XlsxZip.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace host::embedded::xlsx {

struct WorksheetResult {
    std::string drawingId; // relationship id of the sheet's drawing, if any
    // Texts of inline strings and formula results; cells at ownTexts refer
    // to these, the other text cells hold a shared string index.
    TextPool texts;
    std::vector<size_t> ownTexts;
    bool hasShared = false;
    uint64_t maxShared = 0; // the highest shared string index, and where
    uint32_t maxSharedRow = 0, maxSharedCol = 0;
};

// Fills sheet's cells (unsorted), used range and selection; cellCount is the
// workbook's running total, checked against the limits.
WorksheetResult readWorksheet(ZipPackage& package, const std::string& part, SheetModel& sheet,
                              std::atomic<uint64_t>& cellCount);

// Once the shared strings are known: checks the sheet's indexes, moves its
// texts into the workbook's pool and finishes the sheet.
void linkWorksheet(WorksheetResult& result, SheetModel& sheet, const SharedStrings& strings, TextPool& texts);

} // namespace host::embedded::xlsx
