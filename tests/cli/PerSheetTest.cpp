// --per-sheet counts each sheet once and takes the shapes' share from the
// shapes themselves; it must be what counting the sheet without its shapes
// and taking that away gives.
#include "Books.h"
#include "cli/Count.h"

#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

namespace {

using host::embedded::CellTexts;

// Returns how many sheets had a share of their own.
size_t expectShareIsTheDifference(const std::vector<std::string>& files) {
    cli::Counter counter(u"", clitest::LastBook(CellTexts::Keep));
    size_t withShapes = 0;
    for (const auto& file : files) {
        for (cli::Mode mode : {cli::Mode::AllSheets, cli::Mode::SelectedCells}) {
            cli::CountOptions options;
            options.mode = mode;
            options.perSheet = true;
            cli::Figures all, cells;
            try {
                all = counter.count(file, options);
                options.includeShapes = false;
                cells = counter.count(file, options);
            } catch (const std::runtime_error&) {
                continue; // a file the counter refuses
            }
            EXPECT_EQ(all.sheets.size(), cells.sheets.size()) << file;
            if (all.sheets.size() != cells.sheets.size()) continue;
            for (size_t i = 0; i < all.sheets.size(); ++i) {
                const auto &a = all.sheets[i], &c = cells.sheets[i];
                SCOPED_TRACE(file + " " + a.name + " " + cli::modeName(mode));
                EXPECT_EQ(a.shapeWords, a.words - c.words);
                EXPECT_EQ(a.shapeCharactersNoSpaces, a.charactersNoSpaces - c.charactersNoSpaces);
                EXPECT_EQ(a.shapeCharactersWithSpaces, a.charactersWithSpaces - c.charactersWithSpaces);
                if (a.shapeCharactersWithSpaces != 0) ++withShapes;
            }
        }
    }
    return withShapes;
}

TEST(PerSheet, ShapesShareIsTheCountWithoutThemTakenAway) {
    auto books = clitest::fixturesAndExamples();
    auto own = clitest::files(LEXITALLY_SOURCE_DIR "/tests/cli/fixtures", ".xlsx");
    books.insert(books.end(), own.begin(), own.end());
    EXPECT_GE(expectShareIsTheDifference(books), 2u);
}

TEST(PerSheet, CorpusShapesShareIsTheCountWithoutThemTakenAway) {
    std::string corpus = clitest::corpusFolder();
    if (corpus.empty()) GTEST_SKIP() << "no corpus beside the source tree";
    size_t sheets = expectShareIsTheDifference(clitest::files(corpus, "", clitest::maxXmlBytes));
    std::cout << sheets << " sheets with shape text\n";
    EXPECT_GT(sheets, 0u);
}

} // namespace
