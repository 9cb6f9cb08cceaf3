#pragma once
// The workbook's shared string table, read straight into the text pool.
#include "host/embedded/XlsxTextBatch.h"
#include "host/embedded/XlsxZip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::embedded::xlsx {

struct SharedStrings {
    std::vector<uint32_t> ids; // text id of shared string i
};

SharedStrings readSharedStrings(ZipPackage& package, const std::string& part, SharedPool& pool);

} // namespace host::embedded::xlsx
