#pragma once
// The counting passes, one per count mode, and the sheet and shape
// statistics they gather. They write the shared counters and the statistics
// window's status line, and never fail towards their caller.
#include "host/Excel.h"

#include <string_view>

namespace addin {

class AddinState;
class frmWC;
struct Statistics;

void countActiveSheet(AddinState& state, frmWC& form);
void countActiveWorkbook(AddinState& state, frmWC& form);
void countSelectedCells(AddinState& state, frmWC& form);

void resetCounters(AddinState& state);
// Adds the text of the worksheet's text boxes, AutoShapes and SmartArt.
void countShapeText(Statistics& stats, host::Worksheet& ws);
// Counts the active workbook's visible and hidden sheets.
void countSheets(AddinState& state, frmWC& form);

// Evaluates the three formulas around the address on the worksheet and adds
// the results: area by area (cells that several areas share in pieces of
// their own, counted once), and with error cells read as empty text when a
// plain evaluation gives an error value.
void measureRange(AddinState& state, host::Worksheet& ws, std::u16string_view address);

} // namespace addin
