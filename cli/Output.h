#pragma once
// How the command line prints what the statistics window showed.
#include "cli/Count.h"

#include <ostream>
#include <string>
#include <vector>

namespace cli {

struct FileFigures {
    std::string file;
    Mode mode;
    Figures figures;
};

void printPlain(std::ostream& out, const std::vector<FileFigures>& results);
void printJson(std::ostream& out, const std::vector<FileFigures>& results);

} // namespace cli
