// lexitally: counts words and characters in .xlsx workbooks with the
// Lexitally add-in, run on an embedded Excel.
#include "addin/Settings.h"
#include "addin/ribbon/LanguageFile.h"
#include "cli/Count.h"
#include "cli/Output.h"
#include "cli/System.h"
#include "host/Text.h"
#include "host/embedded/A1.h"
#include "platform/files/Files.h"
#include "registry/cRegistry.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// The interface languages on offer: English, which is built in, and the
// codes the language list beside the program names.
std::vector<std::u16string> languagesOnOffer(const std::u16string& folder) {
    std::vector<std::u16string> codes{u"En"};
    std::string bytes;
    try {
        bytes = platform::files::StandardFiles().readBytes(folder + u"/LXT2.txt");
    } catch (const std::exception&) {
        return codes; // no list: English only
    }
    if (auto list = addin::chooseLanguageLine(addin::decodeLanguageFile(bytes), u"").list) {
        for (const auto& code : *list)
            if (code.size() == 2 && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    return codes;
}

} // namespace

static int run(int argc, char** argv) {
    cli::prepareConsole();
    CLI::App app{"lexitally: word and character counts of Excel workbooks, as the Lexitally add-in gives them"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "lexitally " LEXITALLY_VERSION);
    auto* count = app.add_subcommand("count", "Count words, characters and sheets in .xlsx workbooks");

    cli::CountOptions options;
    std::string mode = "all-sheets";
    bool noShapes = false, json = false;
    std::string select, sheet, language;
    std::vector<std::string> files;
    count->add_option("--mode", mode, "What to count: active-sheet, all-sheets (default) or selected-cells")
        ->check(CLI::IsMember({"active-sheet", "all-sheets", "selected-cells"}));
    count->add_flag("--no-shapes", noShapes, "Leave out the text of text boxes, AutoShapes and SmartArt");
    count->add_option("--select", select,
                      "Cells to count in selected-cells mode instead of the saved selection, "
                      "e.g. B2:D9 or A1:A5,C3");
    count->add_option("--sheet", sheet, "Sheet to take as the active one instead of the saved active tab");
    count->add_flag("--json", json, "Print JSON instead of text");
    count->add_option("--language", language,
                      "Interface language of the printed texts for this run, e.g. Fr; "
                      "the default is the language last chosen");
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

    const std::u16string folder = cli::programFolder(argv[0]);
    registry::cRegistry::setDeliverableName(u"lexitally");
    if (language.empty()) {
        cli::loadSavedSettings();
    } else {
        // This run only: the choice is kept in memory, where the connection
        // reads it as the saved language, and the file is left alone.
        auto offered = languagesOnOffer(folder);
        if (std::find(offered.begin(), offered.end(), host::utf16(language)) == offered.end()) {
            std::string list;
            for (const auto& code : offered)
                list += (list.empty() ? "" : ", ") + host::utf8(code);
            std::cerr << "lexitally: --language: unknown language code '" << language << "'; on offer: " << list
                      << '\n';
            return 2;
        }
        try {
            addin::saveRegSetting(host::utf16(language), u"lid", addin::settingsKey);
        } catch (const std::exception& e) {
            std::cerr << "lexitally: --language: " << e.what() << '\n';
            return 2;
        }
    }

    cli::Counter counter(folder);
    bool showProgress = cli::standardErrorIsTerminal();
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

#if defined(_WIN32)
// Wildcards that cmd.exe leaves to the program are expanded by the C
// runtime's start-up, as it does when this is set.
extern "C" {
int _dowildcard = -1;
}

// The arguments come in UTF-16 and go on in UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(host::utf8(std::u16string(argv[i], argv[i] + std::char_traits<wchar_t>::length(argv[i]))));
    std::vector<char*> pointers;
    for (auto& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return run(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
