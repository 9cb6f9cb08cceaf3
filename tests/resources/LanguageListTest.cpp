#include "ResourceFiles.h"

#include "addin/ribbon/Labels.h"
#include "addin/ribbon/LanguageFile.h"
#include "host/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using addin::chooseLanguageLine;
using addin::decodeLanguageFile;
using addin::splitText;
using host::utf8;
using resources_test::readBytes;
using resources_test::readResource;
using Fields = std::vector<std::u16string>;

constexpr std::size_t fieldCount = 34;
const std::u16string codes[] = {u"En", u"Hi", u"Ar", u"Ru", u"Ja", u"Ko", u"Zs", u"Fr", u"Es", u"It", u"De"};

// The add-in's English texts by field; 5 and 24 are never shown and stay empty.
const Fields english = {
    u"En",
    u"Count Active Sheet",
    u"Count All Sheets",
    u"Count Selected Cells",
    u"Word Count",
    u"",
    u"About Norvane",
    u"Remove Word Count",
    u"Online Help",
    u"Select Language",
    u"Help",
    u"Statistics",
    u"Words",
    u"Characters (no spaces)",
    u"Characters (with spaces)",
    u"Sheets (Visible)",
    u"Sheets (Hidden)",
    u"Active Sheet",
    u"Active Workbook",
    u"Selected Cells",
    u"Include Text Frames, WordArt &Shapes",
    u"Allow Auto Count",
    u"Count",
    u"Please Add a Workbook or Open a File",
    u"",
    u"List is Updated",
    u"Update Language List",
    u"Hindi",
    u"Arabic",
    u"Russian",
    u"Japanese",
    u"Korean",
    u"Chinese",
    u"Send Feedback",
};

bool displayed(std::size_t field) { return field != 0 && field != 5 && field != 24; }

std::u16string shippedText() { return decodeLanguageFile(readResource("LXT2.txt")); }

// Lines 0 to 11 of the shipped list; the CR LF after the last line leaves an
// empty part at the end, which is checked and dropped here.
std::vector<std::u16string> shippedLines() {
    auto lines = splitText(shippedText(), u"\r\n");
    if (lines.empty() || !lines.back().empty()) return {};
    lines.pop_back();
    return lines;
}

// The language lines by code, as the add-in's loader picks them.
std::vector<std::pair<std::u16string, Fields>> languageTables() {
    std::vector<std::pair<std::u16string, Fields>> tables;
    const std::u16string text = shippedText();
    for (const auto& code : codes) {
        auto chosen = chooseLanguageLine(text, code);
        if (chosen.found && chosen.table) tables.emplace_back(code, *chosen.table);
    }
    return tables;
}

TEST(ShippedLanguageList, IsUtf16LittleEndianAfterAByteOrderMarkWithCrLfAfterEveryLine) {
    const std::string bytes = readResource("LXT2.txt");
    ASSERT_GE(bytes.size(), 2u) << "resources/LXT2.txt is missing";
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.size() % 2, 0u);

    const std::u16string text = shippedText();
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == u'\n') << "lone CR at unit " << i;
        }
        if (text[i] == u'\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == u'\r') << "lone LF at unit " << i;
        }
    }
    EXPECT_EQ(text.find(u"\r\n\r\n"), std::u16string::npos) << "an empty line";
}

// The generated file must follow its readable source: run
// resources/languages/make_language_list.py after changing the source.
TEST(ShippedLanguageList, IsWrittenFromItsUtf8Source) {
    const std::string source = readResource("languages/LXT2.utf8.txt");
    ASSERT_FALSE(source.empty()) << "resources/languages/LXT2.utf8.txt is missing";
    std::u16string expected;
    for (char16_t unit : host::utf16(source)) {
        if (unit == u'\n') expected += u'\r';
        expected += unit;
    }
    EXPECT_EQ(readResource("LXT2.txt").substr(0, 2), "\xFF\xFE");
    EXPECT_TRUE(shippedText() == expected) << "resources/LXT2.txt differs from languages/LXT2.utf8.txt";
}

TEST(ShippedLanguageList, OffersElevenLanguagesEachWithItsLineInOrder) {
    const auto lines = shippedLines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(utf8(lines[0]), "En;Hi;Ar;Ru;Ja;Ko;Zs;Fr;Es;It;De");
    const auto offered = splitText(lines[0], u";");
    ASSERT_EQ(offered, Fields(std::begin(codes), std::end(codes)));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = splitText(lines[i], u";");
        ASSERT_EQ(fields.size(), fieldCount) << "line " << i;
        EXPECT_EQ(fields[0], offered[i - 1]) << "line " << i;
    }
    // The loader finds each offered language's own line.
    EXPECT_EQ(languageTables().size(), std::size(codes));
}

TEST(ShippedLanguageList, EnglishLineIsTheAddInsEnglishTable) {
    const auto chosen = chooseLanguageLine(shippedText(), u"En");
    ASSERT_TRUE(chosen.found && chosen.table);
    ASSERT_EQ(chosen.table->size(), fieldCount);
    for (std::size_t field = 0; field < fieldCount; ++field)
        EXPECT_EQ(utf8((*chosen.table)[field]), utf8(english[field])) << "field " << field;
    // Choosing English from the file shows what the built-in line shows.
    EXPECT_EQ(utf8(shippedLines().at(1)), utf8(addin::englishLine));
}

TEST(ShippedLanguageList, FieldsHoldNoLineBreakAndHiddenFieldsStayEmpty) {
    for (const auto& [code, table] : languageTables()) {
        ASSERT_EQ(table.size(), fieldCount) << utf8(code);
        for (std::size_t field = 0; field < fieldCount; ++field) {
            const auto& text = table[field];
            EXPECT_EQ(text.find_first_of(u"\r\n;"), std::u16string::npos) << utf8(code) << " field " << field;
            if (displayed(field)) {
                EXPECT_FALSE(text.empty()) << utf8(code) << " field " << field;
            } else if (field != 0) {
                EXPECT_TRUE(text.empty()) << utf8(code) << " field " << field;
            }
        }
    }
}

// Only whole fields are compared, so a product name inside a text is fine.
// A language may name Hindi with the English word.
TEST(ShippedLanguageList, EveryDisplayedFieldIsTranslated) {
    struct Same {
        std::u16string code;
        std::size_t field;
        const char* why;
    };
    const Same exceptions[] = {
        {u"Fr", 27, "French calls the language Hindi"},
        {u"Es", 27, "Spanish calls the language Hindi"},
        {u"It", 27, "Italian calls the language Hindi"},
        {u"De", 27, "German calls the language Hindi"},
    };
    for (const auto& [code, table] : languageTables()) {
        if (code == u"En") continue;
        ASSERT_EQ(table.size(), fieldCount) << utf8(code);
        for (std::size_t field = 0; field < fieldCount; ++field) {
            if (!displayed(field)) continue;
            const bool excepted = std::any_of(std::begin(exceptions), std::end(exceptions), [&](const Same& same) {
                return same.code == code && same.field == field;
            });
            if (excepted) {
                EXPECT_EQ(table[field], english[field])
                    << utf8(code) << " field " << field << ": exception no longer needed";
            } else {
                EXPECT_NE(table[field], english[field]) << utf8(code) << " field " << field << " is the English text";
            }
        }
    }
}

// The option's label keeps one accelerator, on a letter.
TEST(ShippedLanguageList, ShapeOptionKeepsOneAccelerator) {
    for (const auto& [code, table] : languageTables()) {
        ASSERT_EQ(table.size(), fieldCount) << utf8(code);
        const auto& label = table[20];
        EXPECT_EQ(std::count(label.begin(), label.end(), u'&'), 1) << utf8(code);
        const auto at = label.find(u'&');
        ASSERT_NE(at, std::u16string::npos) << utf8(code);
        ASSERT_LT(at + 1, label.size()) << utf8(code);
        const char16_t next = label[at + 1];
        EXPECT_TRUE(next > 0x7F || std::isalpha(static_cast<unsigned char>(next))) << utf8(code);
    }
}

TEST(ShippedLanguageList, LinesOfOtherScriptsAreWrittenInThem) {
    struct Script {
        std::u16string code;
        std::vector<std::pair<char16_t, char16_t>> ranges;
    };
    const Script scripts[] = {
        {u"Hi", {{0x0900, 0x097F}}},                   // Devanagari
        {u"Ar", {{0x0600, 0x06FF}}},                   // Arabic
        {u"Ru", {{0x0400, 0x04FF}}},                   // Cyrillic
        {u"Ja", {{0x3040, 0x30FF}, {0x4E00, 0x9FFF}}}, // kana, kanji
        {u"Ko", {{0xAC00, 0xD7A3}}},                   // Hangul syllables
        {u"Zs", {{0x4E00, 0x9FFF}}},                   // CJK ideographs
    };
    const auto tables = languageTables();
    for (const auto& script : scripts) {
        const auto table =
            std::find_if(tables.begin(), tables.end(), [&](const auto& entry) { return entry.first == script.code; });
        ASSERT_NE(table, tables.end()) << utf8(script.code);
        ASSERT_EQ(table->second.size(), fieldCount) << utf8(script.code);
        for (std::size_t field = 0; field < fieldCount; ++field) {
            if (!displayed(field)) continue;
            const auto& text = table->second[field];
            const bool written = std::any_of(text.begin(), text.end(), [&](char16_t unit) {
                return std::any_of(script.ranges.begin(), script.ranges.end(),
                                   [&](const auto& range) { return unit >= range.first && unit <= range.second; });
            });
            EXPECT_TRUE(written) << utf8(script.code) << " field " << field << ": " << utf8(text);
        }
    }
}

// The counter takes its own folder as the add-in folder.
TEST(ShippedLanguageList, LiesBesideTheCommandLineCounter) {
    const auto beside = std::filesystem::path(LEXITALLY_BINARY).parent_path() / "LXT2.txt";
    EXPECT_TRUE(readBytes(beside.string()) == readResource("LXT2.txt")) << beside << " is missing or stale";
}

} // namespace
