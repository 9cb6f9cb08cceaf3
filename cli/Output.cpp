#include "cli/Output.h"

#include "host/NumberText.h"
#include "host/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

// Counts are whole numbers; printed without a fraction.
long long whole(double n) { return static_cast<long long>(n); }

// The figures in the order of the window's rows, with their keys.
std::vector<std::pair<const char*, double>> figureKeys(const Figures& f) {
    return {{"words", f.words},
            {"charactersNoSpaces", f.charactersNoSpaces},
            {"charactersWithSpaces", f.charactersWithSpaces},
            {"sheetsVisible", f.sheetsVisible},
            {"sheetsHidden", f.sheetsHidden}};
}

// A sheet's name as Excel writes it before a range: quoted unless plain.
std::string sheetReference(const std::string& name) {
    bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    });
    if (plain) return name;
    std::string out = "'";
    for (char c : name)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// What the run counted besides the mode, as the text form says it.
std::string countedWhat(const Figures& f, const CountOptions& options) {
    std::string what = modeName(options.mode);
    if (options.mode == Mode::ActiveSheet) what += ", sheet " + f.sheet;
    if (options.mode == Mode::SelectedCells) what += ", " + sheetReference(f.sheet) + "!" + f.cells;
    if (!options.includeShapes) what += ", no shapes";
    return what;
}

void printBlock(std::ostream& out, const std::string& heading, const Figures& f) {
    out << heading << '\n';
    size_t width = 0;
    for (const auto& [caption, value] : f.rows)
        width = std::max(width, host::utf16(caption).size());
    for (const auto& [caption, value] : f.rows)
        out << "  " << caption << std::string(width - host::utf16(caption).size() + 1, ' ') << value << '\n';
}

class TextReport : public Report {
public:
    using Report::Report;

private:
    void printFile(const FileFigures& r) override {
        if (printed_++ > 0) out_ << '\n';
        printBlock(out_, r.file + " (" + countedWhat(r.figures, options_) + ") - " + r.figures.title, r.figures);
        out_.flush();
    }
    // The reason goes to standard error; the total counts the file.
    void printFailure(const std::string&, const std::string&) override {}
    void printEnd() override {
        if (counted_ + errors_.size() < 2) return;
        if (printed_ > 0) out_ << '\n';
        std::string heading = "Total (" + std::to_string(counted_) + (counted_ == 1 ? " file" : " files") +
                              " counted, " + std::to_string(errors_.size()) + " failed)";
        printBlock(out_, heading, total());
    }
    size_t printed_ = 0;
};

Json fileObject(const FileFigures& r, const CountOptions& options) {
    Json j;
    j["file"] = r.file;
    j["mode"] = modeName(options.mode);
    for (auto [key, value] : figureKeys(r.figures))
        j[key] = whole(value);
    if (options.mode != Mode::AllSheets) j["sheet"] = r.figures.sheet;
    if (options.mode == Mode::SelectedCells) j["cells"] = r.figures.cells;
    j["shapes"] = options.includeShapes;
    return j;
}

Json totalObject(const Figures& total, size_t files, const CountOptions& options) {
    Json j = fileObject({{}, total}, options);
    j["file"] = nullptr;
    j.erase("sheet");
    j.erase("cells");
    j["files"] = files;
    return j;
}

Json errorObject(const std::string& file, const std::string& error) { return Json{{"file", file}, {"error", error}}; }

// One document, printed at the end.
class JsonReport : public Report {
public:
    using Report::Report;

private:
    void printFile(const FileFigures& r) override { files_.push_back(fileObject(r, options_)); }
    void printFailure(const std::string&, const std::string&) override {}
    void printEnd() override {
        Json errors = Json::array();
        for (const auto& [file, error] : errors_)
            errors.push_back(errorObject(file, error));
        Json j;
        j["files"] = files_;
        j["total"] = totalObject(total(), counted_, options_);
        j["errors"] = errors;
        out_ << j.dump(2) << '\n';
    }
    Json files_ = Json::array();
};

// One line per file as it is done, then the total.
class JsonLinesReport : public Report {
public:
    using Report::Report;

private:
    void printFile(const FileFigures& r) override { out_ << fileObject(r, options_).dump() << std::endl; }
    void printFailure(const std::string& file, const std::string& error) override {
        out_ << errorObject(file, error).dump() << std::endl;
    }
    void printEnd() override { out_ << totalObject(total(), counted_, options_).dump() << '\n'; }
};

// RFC 4180: CRLF after each record; a field with a comma, a quote or a
// line break goes in quotes, its quotes doubled.
std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

class CsvReport : public Report {
public:
    CsvReport(std::ostream& out, const CountOptions& options) : Report(out, options) {
        std::vector<std::string> header{"record", "file", "mode", "sheet", "cells", "shapes"};
        for (auto [key, value] : figureKeys({}))
            header.push_back(key);
        header.insert(header.end(), {"files", "error"});
        row(header);
    }

private:
    void row(const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i)
            out_ << (i ? "," : "") << csvField(fields[i]);
        out_ << "\r\n";
    }
    std::vector<std::string> fields(const char* record, const std::string& file, const Figures* f) {
        // A failed file's row has its name and its error only.
        std::vector<std::string> out{record, file};
        out.push_back(f ? modeName(options_.mode) : "");
        out.push_back(f ? f->sheet : "");
        out.push_back(f ? f->cells : "");
        out.push_back(!f ? "" : options_.includeShapes ? "true" : "false");
        for (auto [key, value] : figureKeys(f ? *f : Figures{}))
            out.push_back(f ? std::to_string(whole(value)) : "");
        return out;
    }
    void printFile(const FileFigures& r) override {
        auto f = fields("file", r.file, &r.figures);
        f.insert(f.end(), {"", ""});
        row(f);
        out_.flush();
    }
    void printFailure(const std::string& file, const std::string& error) override {
        auto f = fields("error", file, nullptr);
        f.insert(f.end(), {"", error});
        row(f);
        out_.flush();
    }
    void printEnd() override {
        Figures t = total();
        t.sheet.clear();
        t.cells.clear();
        auto f = fields("total", "", &t);
        f.insert(f.end(), {std::to_string(counted_), ""});
        row(f);
    }
};

} // namespace

std::optional<Format> formatNamed(std::string_view name) {
    if (name == "text") return Format::Text;
    if (name == "json") return Format::Json;
    if (name == "jsonl") return Format::Jsonl;
    if (name == "csv") return Format::Csv;
    return std::nullopt;
}

std::unique_ptr<Report> Report::create(Format format, std::ostream& out, const CountOptions& options) {
    switch (format) {
    case Format::Text: return std::unique_ptr<Report>(new TextReport(out, options));
    case Format::Json: return std::unique_ptr<Report>(new JsonReport(out, options));
    case Format::Jsonl: return std::unique_ptr<Report>(new JsonLinesReport(out, options));
    case Format::Csv: return std::unique_ptr<Report>(new CsvReport(out, options));
    }
    return nullptr;
}

void Report::counted(const FileFigures& result) {
    const Figures& f = result.figures;
    if (counted_++ == 0) sum_.rows = f.rows;
    sum_.words += f.words;
    sum_.charactersNoSpaces += f.charactersNoSpaces;
    sum_.charactersWithSpaces += f.charactersWithSpaces;
    sum_.sheetsVisible += f.sheetsVisible;
    sum_.sheetsHidden += f.sheetsHidden;
    printFile(result);
}

void Report::failed(const std::string& file, const std::string& error) {
    errors_.emplace_back(file, error);
    printFailure(file, error);
}

void Report::finish() {
    printEnd();
    out_.flush();
}

Figures Report::total() const {
    Figures t = sum_;
    auto keys = figureKeys(t);
    for (size_t i = 0; i < t.rows.size() && i < keys.size(); ++i)
        t.rows[i].second = host::utf8(host::numberText(keys[i].second));
    return t;
}

} // namespace cli
