#pragma once
// The workbook's shared string table, read straight into the text pool.
#include "host/embedded/Model.h"
#include "host/embedded/XlsxZip.h"

#include <cstdint>
#include <string>

namespace host::embedded::xlsx {

struct SharedStrings {
    uint32_t count = 0;
};

// Reads into an empty pool, so that shared string i is text id i.
SharedStrings readSharedStrings(ZipPackage& package, const std::string& part, TextPool& texts);

} // namespace host::embedded::xlsx
