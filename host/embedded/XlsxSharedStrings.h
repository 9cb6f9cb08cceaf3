#pragma once
// The workbook's shared string table, read straight into the text pool.
#include "host/embedded/Model.h"
#include "host/embedded/XlsxZip.h"

#include <cstdint>
#include <string>

namespace host::embedded::xlsx {

// Shared string i is text id first + i.
struct SharedStrings {
    uint32_t first = 0;
    uint32_t count = 0;
};

SharedStrings readSharedStrings(ZipPackage& package, const std::string& part, TextPool& texts);

} // namespace host::embedded::xlsx
