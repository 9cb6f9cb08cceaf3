// The counter measures cell texts instead of keeping them; what it prints
// must be exactly what it printed with the texts kept.
#include "cli/Count.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using host::embedded::CellTexts;

// Under the sanitizers a read costs many times as much: there the corpus's
// files are counted up to this much XML each (all but its largest few).
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t maxXmlBytes = 2 << 20;
#else
constexpr uint64_t maxXmlBytes = UINT64_MAX;
#endif

// What the zip directory says the parts inflate to; 0 for no zip archive.
uint64_t inflatedSize(const std::string& path) {
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    if (!z) return 0;
    uint64_t total = 0;
    zip_stat_t st;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            total += st.size;
    }
    zip_discard(z);
    return total;
}

// The files of a folder with this extension ("" for all of them).
std::vector<std::string> files(const fs::path& folder, std::string_view extension, uint64_t maxBytes = UINT64_MAX) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || !entry.path().string().ends_with(extension)) continue;
        if (maxBytes != UINT64_MAX && inflatedSize(entry.path()) > maxBytes) continue;
        out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Everything the command prints of one count, or the reason it could not.
std::string outcome(cli::Counter& counter, const std::string& path, const cli::CountOptions& options) {
    try {
        cli::Figures f = counter.count(path, options);
        std::string out = f.title;
        for (const auto& [caption, figure] : f.rows)
            out += "\n" + caption + " " + figure;
        return out;
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

// Reads a workbook once for all the counts of it.
class LastBook {
public:
    explicit LastBook(CellTexts texts) : texts_(texts) {}
    std::shared_ptr<host::embedded::WorkbookModel> operator()(const std::string& path) {
        if (path != path_) {
            path_ = path;
            book_ = nullptr;
            error_ = nullptr;
            try {
                book_ = host::embedded::readXlsx(path, {}, texts_);
            } catch (...) {
                error_ = std::current_exception();
            }
        }
        if (error_) std::rethrow_exception(error_);
        return book_;
    }

private:
    CellTexts texts_;
    std::string path_;
    std::shared_ptr<host::embedded::WorkbookModel> book_;
    std::exception_ptr error_;
};

// Every mode, shapes in and out; the figures with texts measured against
// those with texts kept. Returns how many files were counted.
size_t expectSameFigures(const std::vector<std::string>& files) {
    cli::Counter kept(u"", LastBook(CellTexts::Keep)), measured(u"", LastBook(CellTexts::Measure));
    size_t counted = 0;
    for (const auto& file : files) {
        for (cli::Mode mode : {cli::Mode::AllSheets, cli::Mode::ActiveSheet, cli::Mode::SelectedCells}) {
            for (bool shapes : {true, false}) {
                cli::CountOptions options;
                options.mode = mode;
                options.includeShapes = shapes;
                std::string want = outcome(kept, file, options);
                EXPECT_EQ(outcome(measured, file, options), want)
                    << file << " " << cli::modeName(mode) << (shapes ? "" : " --no-shapes");
                if (mode == cli::Mode::AllSheets && shapes && !want.starts_with("error:")) ++counted;
            }
        }
    }
    return counted;
}

// The reader's fixtures include files it refuses.
TEST(TextModes, FixturesAndExamplesCountTheSame) {
    auto books = files(LEXITALLY_SOURCE_DIR "/tests/embedded/fixtures", ".xlsx");
    auto examples = files(LEXITALLY_SOURCE_DIR "/examples", ".xlsx");
    books.insert(books.end(), examples.begin(), examples.end());
    EXPECT_GE(expectSameFigures(books), 8u);
}

TEST(TextModes, CorpusCountsTheSame) {
    fs::path corpus = LEXITALLY_SOURCE_DIR "/../shared/corpus/files";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    // Every file, workbook or not: one the counter refuses must be refused
    // the same way.
    auto all = files(corpus, "", maxXmlBytes);
    size_t counted = expectSameFigures(all);
    std::cout << counted << " of " << all.size() << " files counted\n";
    EXPECT_GE(counted, all.size() * 3 / 4);
}

} // namespace
