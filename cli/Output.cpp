#include "cli/Output.h"

#include "host/NumberText.h"
#include "host/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace cli {

namespace {

Figures total(const std::vector<FileFigures>& results) {
    Figures t = results.front().figures;
    for (size_t i = 1; i < results.size(); ++i) {
        const Figures& f = results[i].figures;
        t.words += f.words;
        t.charactersNoSpaces += f.charactersNoSpaces;
        t.charactersWithSpaces += f.charactersWithSpaces;
        t.sheetsVisible += f.sheetsVisible;
        t.sheetsHidden += f.sheetsHidden;
    }
    double values[] = {t.words, t.charactersNoSpaces, t.charactersWithSpaces, t.sheetsVisible, t.sheetsHidden};
    for (size_t i = 0; i < t.rows.size() && i < 5; ++i)
        t.rows[i].second = host::utf8(host::numberText(values[i]));
    return t;
}

void printBlock(std::ostream& out, const std::string& heading, const Figures& f) {
    out << heading << '\n';
    size_t width = 0;
    for (const auto& [caption, value] : f.rows)
        width = std::max(width, host::utf16(caption).size());
    for (const auto& [caption, value] : f.rows) {
        out << "  " << caption << std::string(width - host::utf16(caption).size() + 1, ' ') << value << '\n';
    }
}

nlohmann::ordered_json object(const std::string& file, const char* mode, const Figures& f) {
    nlohmann::ordered_json j;
    j["file"] = file;
    j["mode"] = mode;
    // Counts are whole numbers; print them without a fraction.
    auto whole = [](double n) { return static_cast<long long>(n); };
    j["words"] = whole(f.words);
    j["charactersNoSpaces"] = whole(f.charactersNoSpaces);
    j["charactersWithSpaces"] = whole(f.charactersWithSpaces);
    j["sheetsVisible"] = whole(f.sheetsVisible);
    j["sheetsHidden"] = whole(f.sheetsHidden);
    return j;
}

} // namespace

void printPlain(std::ostream& out, const std::vector<FileFigures>& results) {
    if (results.empty()) return;
    for (size_t i = 0; i < results.size(); ++i) {
        if (i > 0) out << '\n';
        const auto& r = results[i];
        printBlock(out, r.file + " (" + modeName(r.mode) + ") - " + r.figures.title, r.figures);
    }
    if (results.size() > 1) {
        out << '\n';
        printBlock(out, "Total (" + std::to_string(results.size()) + " files)", total(results));
    }
}

void printJson(std::ostream& out, const std::vector<FileFigures>& results) {
    if (results.empty()) return;
    if (results.size() == 1) {
        out << object(results[0].file, modeName(results[0].mode), results[0].figures).dump(2) << '\n';
        return;
    }
    auto files = nlohmann::ordered_json::array();
    for (const auto& r : results)
        files.push_back(object(r.file, modeName(r.mode), r.figures));
    out << files.dump(2) << '\n';
    // The total follows the array as a second JSON value; its file is null.
    auto j = object({}, modeName(results[0].mode), total(results));
    j["file"] = nullptr;
    j["files"] = results.size();
    out << j.dump(2) << '\n';
}

} // namespace cli
