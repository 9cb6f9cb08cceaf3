// lexitally: counts words and characters in .xlsx workbooks with the
// Lexitally add-in, run on an embedded Excel.
#include "cli/Count.h"
#include "cli/Output.h"
#include "host/Text.h"
#include "host/embedded/A1.h"
#include "registry/RegistryEmulation.h"
#include "registry/cRegistry.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <unistd.h>

namespace {

std::u16string programFolder(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return host::utf16(exe.parent_path().string());
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"lexitally: word and character counts of Excel workbooks, as the Lexitally add-in gives them"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "lexitally 2.0");
    auto* count = app.add_subcommand("count", "Count words, characters and sheets in .xlsx workbooks");

    cli::CountOptions options;
    std::string mode = "all-sheets";
    bool noShapes = false, json = false;
    std::string select, sheet;
    std::vector<std::string> files;
    count->add_option("--mode", mode, "What to count: active-sheet, all-sheets (default) or selected-cells")
        ->check(CLI::IsMember({"active-sheet", "all-sheets", "selected-cells"}));
    count->add_flag("--no-shapes", noShapes, "Leave out the text of text boxes, AutoShapes and SmartArt");
    count->add_option("--select", select,
                      "Cells to count in selected-cells mode instead of the saved selection, "
                      "e.g. B2:D9 or A1:A5,C3");
    count->add_option("--sheet", sheet, "Sheet to take as the active one instead of the saved active tab");
    count->add_flag("--json", json, "Print JSON instead of text");
    count->add_option("FILE", files, "Workbooks (.xlsx)")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    options.mode = mode == "active-sheet"     ? cli::Mode::ActiveSheet
                   : mode == "selected-cells" ? cli::Mode::SelectedCells
                                              : cli::Mode::AllSheets;
    options.includeShapes = !noShapes;
    if (!select.empty()) {
        if (!host::embedded::parseAreas(host::utf16(select))) {
            std::cerr << "lexitally: --select: not a cell range: " << select << '\n';
            return 2;
        }
        options.select = select;
    }
    if (!sheet.empty()) options.sheet = sheet;

    // The add-in's saved settings live in a file of the user's between runs.
    registry::cRegistry::setDeliverableName(u"lexitally");
    registry::emulation::useBackingFile(registry::emulation::defaultBackingFile());

    cli::Counter counter(programFolder(argv[0]));
    bool showProgress = isatty(STDERR_FILENO);
    auto lastShown = std::chrono::steady_clock::now();
    bool progressShown = false;
    if (showProgress) {
        counter.onProgress = [&](const std::u16string& status) {
            auto now = std::chrono::steady_clock::now();
            if (now - lastShown < std::chrono::milliseconds(200) || status.empty()) return;
            lastShown = now;
            std::string line = host::utf8(status.substr(0, 70));
            std::cerr << "\r\033[K" << line << std::flush;
            progressShown = true;
        };
    }

    std::vector<cli::FileFigures> results;
    int status = 0;
    for (const auto& file : files) {
        try {
            lastShown = std::chrono::steady_clock::now();
            if (showProgress) {
                // Reading a big workbook takes a while before the add-in speaks.
                std::cerr << "\r\033[KReading " << file << "..." << std::flush;
                progressShown = true;
            }
            results.push_back({file, options.mode, counter.count(file, options)});
        } catch (const std::exception& e) {
            status = 1;
            if (progressShown) std::cerr << "\r\033[K";
            progressShown = false;
            std::cerr << "lexitally: " << e.what() << '\n';
        }
        if (progressShown) std::cerr << "\r\033[K" << std::flush;
        progressShown = false;
    }
    if (json) {
        cli::printJson(std::cout, results);
    } else {
        cli::printPlain(std::cout, results);
    }
    return status;
}
