#pragma once
// What Excel knows of the companion files that the embedded Excel cannot
// read: the add-in workbook's title, and .xls workbooks (the embedded Excel
// opens only .xlsx), opened as empty books named after their file.
#include "host/embedded/EmbeddedExcel.h"

namespace testbooks {

// Titles "Lexitally 2.0.xla" as "Lexitally Utility" when added by path, and
// opens any existing .xls file as a book with one empty sheet; other paths
// are not found.
void knowCompanionFiles(host::embedded::EmbeddedExcel& excel);

} // namespace testbooks
