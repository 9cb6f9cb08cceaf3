#pragma once
// A sheet's drawing part: its shapes with their texts, groups' members and
// SmartArt diagrams' nodes.
#include "host/embedded/Model.h"
#include "host/embedded/XlsxZip.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace host::embedded::xlsx {

// shapeCount is the workbook's running total of shapes, checked against the limits.
std::vector<ShapeModel> readDrawing(ZipPackage& package, const std::string& part, std::atomic<uint32_t>& shapeCount);

} // namespace host::embedded::xlsx
