// The lexitally command, run as a user runs it.
#include "addin/Settings.h"
#include "addin/ribbon/LanguageFile.h"
#include "host/Text.h"
#include "registry/RegistryEmulation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A settings folder of the tests' own, so that what a user saved never
// changes what the tests see.
fs::path configHome() { return fs::temp_directory_path() / ("lexitally-cli-config-" + std::to_string(::getpid())); }

Outcome lexitally(const std::string& args) {
    fs::path dir = fs::temp_directory_path() / ("lexitally-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string cmd = std::string("cd '") + LEXITALLY_SOURCE_DIR + "' && XDG_CONFIG_HOME='" + configHome().string() +
                      "' '" + LEXITALLY_BINARY + "' " + args + " >'" + (dir / "out").string() + "' 2>'" +
                      (dir / "err").string() + "' </dev/null";
    int raw = std::system(cmd.c_str());
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out"), slurp(dir / "err")};
    fs::remove_all(dir);
    return r;
}

struct Expected {
    const char* args;
    long words, chars, charsSpaces, visible, hidden;
};

// Figures worked out by hand from the cells and shapes of the examples.
const Expected figures[] = {
    // quote.xlsx: two visible sheets, one hidden; a text box on the first
    // sheet; an #N/A cell that must not wipe out its sheet's figures.
    {"examples/quote.xlsx", 56, 274, 307, 2, 1},
    {"--mode all-sheets --no-shapes examples/quote.xlsx", 52, 244, 274, 2, 1},
    {"--mode active-sheet examples/quote.xlsx", 40, 195, 219, 2, 1},
    {"--mode active-sheet --sheet prices examples/quote.xlsx", 13, 63, 70, 2, 1},
    // The saved selection B2:B4 D2 (two areas) plus the text box.
    {"--mode selected-cells examples/quote.xlsx", 21, 103, 122, 2, 1},
    {"--mode selected-cells --no-shapes examples/quote.xlsx", 17, 73, 89, 2, 1},
    {"--mode selected-cells --no-shapes --select A1 examples/quote.xlsx", 1, 2, 2, 2, 1},
    // The same cells picked again count once.
    {"--mode selected-cells --no-shapes --select B2:B4,D2,B3:B4,D2 examples/quote.xlsx", 17, 73, 89, 2, 1},
    // report.xlsx: a very hidden sheet counts as visible; a chart sheet
    // counts as a sheet but has no text; the active tab is "Detail".
    {"examples/report.xlsx", 21, 92, 103, 4, 0},
    {"--mode active-sheet examples/report.xlsx", 11, 47, 53, 4, 0},
    {"--mode active-sheet --sheet Chart examples/report.xlsx", 0, 0, 0, 4, 0},
};

TEST(CountCommand, PrintsTheFiguresOfEachMode) {
    for (const auto& e : figures) {
        SCOPED_TRACE(e.args);
        Outcome r = lexitally(std::string("count --json ") + e.args);
        ASSERT_EQ(r.status, 0) << r.err;
        auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["words"], e.words);
        EXPECT_EQ(j["charactersNoSpaces"], e.chars);
        EXPECT_EQ(j["charactersWithSpaces"], e.charsSpaces);
        EXPECT_EQ(j["sheetsVisible"], e.visible);
        EXPECT_EQ(j["sheetsHidden"], e.hidden);
    }
}

// The language list beside the counter gives the window the English line's
// captions, which have no trailing " :".
TEST(CountCommand, PlainOutputShowsTheWindowsCaptionsAndFigures) {
    Outcome r = lexitally("count examples/quote.xlsx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("examples/quote.xlsx (all-sheets) - Word Count - Statistics"), std::string::npos) << r.out;
    for (const char* line :
         {"  Words                    56\n", "  Characters (no spaces)   274\n", "  Characters (with spaces) 307\n",
          "  Sheets (Visible)         2\n", "  Sheets (Hidden)          1\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    EXPECT_EQ(r.err, ""); // no progress when stderr is not a terminal
}

TEST(CountCommand, SeveralFilesGiveAnArrayThenTheTotal) {
    Outcome r = lexitally("count --json examples/quote.xlsx examples/report.xlsx");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    nlohmann::json files, total;
    in >> files >> total;
    ASSERT_TRUE(files.is_array());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["file"], "examples/quote.xlsx");
    EXPECT_EQ(files[0]["mode"], "all-sheets");
    EXPECT_EQ(files[1]["file"], "examples/report.xlsx");
    EXPECT_TRUE(total["file"].is_null());
    EXPECT_EQ(total["files"], 2);
    EXPECT_EQ(total["words"], 56 + 21);
    EXPECT_EQ(total["sheetsVisible"], 6);
    EXPECT_EQ(total["sheetsHidden"], 1);

    Outcome plain = lexitally("count examples/quote.xlsx examples/report.xlsx");
    EXPECT_NE(plain.out.find("Total (2 files)"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("  Words                    77\n"), std::string::npos) << plain.out;
}

TEST(CountCommand, AnUnreadableFileIsReportedAndTheOthersStillCount) {
    fs::path bad = fs::temp_directory_path() / "lexitally-not-a-workbook.xlsx";
    std::ofstream(bad) << "this is not a zip archive";
    Outcome r = lexitally("count --json '" + bad.string() + "' examples/report.xlsx missing-file.xlsx");
    fs::remove(bad);
    EXPECT_EQ(r.status, 1);
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["file"], "examples/report.xlsx");
    EXPECT_NE(r.err.find(bad.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zip"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("missing-file.xlsx"), std::string::npos) << r.err;
    // One line per unreadable file.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

TEST(CountCommand, BadUsageExitsWithTwo) {
    const char* cases[] = {
        "",
        "count",
        "count --mode everything examples/quote.xlsx",
        "count --select not-a-range examples/quote.xlsx",
        "count --frobnicate examples/quote.xlsx",
        "counts examples/quote.xlsx",
        "count --language examples/quote.xlsx",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        Outcome r = lexitally(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err, "");
        EXPECT_EQ(r.out, "");
    }
}

TEST(CountCommand, AMissingSheetIsAnErrorOfThatFile) {
    Outcome r = lexitally("count --sheet Nowhere examples/quote.xlsx");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no sheet named 'Nowhere'"), std::string::npos) << r.err;
}

// The shipped language list: the codes of line 0, and each code's line.
struct ShippedLanguage {
    std::string code;
    std::vector<std::u16string> fields;
};
std::vector<ShippedLanguage> shippedLanguages() {
    auto text = addin::decodeLanguageFile(slurp(fs::path(LEXITALLY_SOURCE_DIR) / "resources" / "LXT2.txt"));
    std::vector<ShippedLanguage> languages;
    auto lines = addin::chooseLanguageLine(text, u"");
    for (const auto& code : lines.list.value_or(std::vector<std::u16string>{}))
        languages.push_back({host::utf8(code), *addin::chooseLanguageLine(text, code).table});
    return languages;
}

// The printed texts are the statistics window's, in the language asked for
// or else the one last chosen.
TEST(CountCommand, PrintsTheWindowsTextsInTheLanguageChosen) {
    auto languages = shippedLanguages();
    ASSERT_FALSE(languages.empty()) << "no language list in resources/";
    for (const auto& l : languages) {
        SCOPED_TRACE(l.code);
        Outcome r = lexitally("count --language " + l.code + " examples/quote.xlsx");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_GE(l.fields.size(), 17u);
        EXPECT_NE(r.out.find(host::utf8(l.fields[4] + u" - " + l.fields[11])), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(host::utf8(l.fields[12])), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("56\n"), std::string::npos) << r.out;
    }

    // The saved choice is followed, and a run's own choice does not replace it.
    fs::remove_all(configHome());
    registry::emulation::useBackingFile(configHome() / "lexitally" / "registry");
    addin::saveRegSetting(u"De", u"lid", addin::settingsKey);
    registry::emulation::useBackingFile({});
    registry::emulation::reset();
    const auto& german = languages.back();
    ASSERT_EQ(german.code, "De");
    Outcome saved = lexitally("count examples/quote.xlsx");
    EXPECT_NE(saved.out.find(host::utf8(german.fields[12])), std::string::npos) << saved.out;
    Outcome other = lexitally("count --language Fr examples/quote.xlsx");
    EXPECT_EQ(other.out.find(host::utf8(german.fields[12])), std::string::npos) << other.out;
    saved = lexitally("count examples/quote.xlsx");
    EXPECT_NE(saved.out.find(host::utf8(german.fields[12])), std::string::npos) << saved.out;
    fs::remove_all(configHome());
}

TEST(CountCommand, AnUnknownLanguageListsTheCodesOnOffer) {
    for (const char* code : {"xx", "fr", "Fra", "EN"}) {
        SCOPED_TRACE(code);
        Outcome r = lexitally(std::string("count --language ") + code + " examples/quote.xlsx");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("on offer: En, Hi, Ar, Ru, Ja, Ko, Zs, Fr, Es, It, De"), std::string::npos) << r.err;
    }
}

} // namespace
