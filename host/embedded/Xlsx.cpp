#include "host/embedded/Xlsx.h"

#include "host/Text.h"
#include "host/embedded/XlsxDrawing.h"
#include "host/embedded/XlsxRels.h"
#include "host/embedded/XlsxSharedStrings.h"
#include "host/embedded/XlsxWorksheet.h"
#include "host/embedded/XlsxXml.h"
#include "host/embedded/XlsxZip.h"

#include <charconv>
#include <cstring>
#include <filesystem>

namespace host::embedded {

namespace xlsx {
namespace {

struct SheetEntry {
    std::string name;
    int visible = -1;
    std::string relId;
};

// <workbook><bookViews><workbookView activeTab/></bookViews><sheets><sheet name state r:id/></sheets></workbook>
class WorkbookHandler : public XmlHandler {
public:
    explicit WorkbookHandler(uint32_t maxSheets) : maxSheets_(maxSheets) {}

    void start(std::string_view name, const char** attrs) override {
        ++depth_;
        if (depth_ == 3 && name == "sheet") {
            if (sheets.size() >= maxSheets_) {
                throw XlsxError("too many sheets (more than " + std::to_string(maxSheets_) + ")");
            }
            SheetEntry e;
            if (const char* n = attribute(attrs, "name")) e.name = n;
            if (const char* id = attribute(attrs, "id")) e.relId = id;
            if (const char* state = attribute(attrs, "state")) {
                std::string_view s = state;
                e.visible = s == "hidden" ? 0 : s == "veryHidden" ? 2 : -1;
            }
            sheets.push_back(std::move(e));
        } else if (depth_ == 3 && name == "workbookView" && !sawView_) {
            sawView_ = true;
            if (const char* tab = attribute(attrs, "activeTab")) {
                std::from_chars(tab, tab + std::strlen(tab), activeTab);
            }
        }
    }
    void end(std::string_view) override { --depth_; }

    std::vector<SheetEntry> sheets;
    size_t activeTab = 0;

private:
    uint32_t maxSheets_;
    int depth_ = 0;
    bool sawView_ = false;
};

std::string folderOf(const std::string& part) {
    auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

} // namespace
} // namespace xlsx

std::shared_ptr<WorkbookModel> readXlsx(const std::string& path, const XlsxLimits& limits) {
    using namespace xlsx;
    ZipPackage package(path, limits);

    std::string workbookPart = "xl/workbook.xml";
    Relationships packageRels = Relationships::read(package, "");
    if (const Relationship* r = packageRels.byKind("officeDocument"); r && !r->part.empty()) workbookPart = r->part;
    if (workbookPart.ends_with(".bin")) throw XlsxError("binary workbooks (.xlsb) are not supported");
    if (!package.has(workbookPart)) throw XlsxError("missing part " + workbookPart);

    auto book = std::make_shared<WorkbookModel>();
    std::filesystem::path file(path);
    book->name = file.filename().u16string();
    book->path = std::filesystem::absolute(file).parent_path().u16string();

    WorkbookHandler workbook(limits.maxSheets);
    parsePart(package, workbookPart, workbook);
    Relationships rels = Relationships::read(package, workbookPart);

    // Shared strings go first so that their text ids are 0..count-1.
    SharedStrings strings;
    std::string stringsPart = folderOf(workbookPart) + "sharedStrings.xml";
    if (const Relationship* r = rels.byKind("sharedStrings")) stringsPart = r->part;
    if (!stringsPart.empty() && package.has(stringsPart))
        strings = readSharedStrings(package, stringsPart, book->texts);

    uint64_t cellCount = 0;
    uint32_t shapeCount = 0;
    for (const SheetEntry& entry : workbook.sheets) {
        auto sheet = std::make_shared<SheetModel>();
        sheet->name = utf16(entry.name);
        sheet->visible = entry.visible;
        const Relationship* rel = rels.byId(entry.relId);
        if (!rel || rel->part.empty()) {
            throw XlsxError("sheet " + excerpt(entry.name) + " has no part (relationship " + excerpt(entry.relId) +
                            " missing)");
        }
        if (relationshipKind(rel->type) == "chartsheet") {
            sheet->kind = SheetKind::Chart;
        } else {
            if (!package.has(rel->part)) throw XlsxError("missing part " + rel->part);
            WorksheetResult result = readWorksheet(package, rel->part, *book, *sheet, strings, cellCount);
            if (!result.drawingId.empty()) {
                Relationships sheetRels = Relationships::read(package, rel->part);
                const Relationship* d = sheetRels.byId(result.drawingId);
                if (d && !d->part.empty() && package.has(d->part)) {
                    sheet->shapes = readDrawing(package, d->part, shapeCount);
                }
            }
        }
        book->sheets.push_back(std::move(sheet));
    }
    if (workbook.activeTab < book->sheets.size()) book->activeSheet = workbook.activeTab;
    return book;
}

} // namespace host::embedded
