#pragma once
// The workbook's shared string table, read straight into the text pool.
#include "host/embedded/XlsxTextBatch.h"
#include "host/embedded/XlsxZip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::embedded::xlsx {

struct SharedStrings {
    bool measured = false;
    std::vector<uint32_t> ids;      // text id of shared string i, when texts are kept
    std::vector<uint64_t> measures; // MeasurePool handle of shared string i, when they are measured
    size_t size() const { return measured ? measures.size() : ids.size(); }
};

SharedStrings readSharedStrings(ZipPackage& package, const std::string& part, SharedPool& pool);

} // namespace host::embedded::xlsx
