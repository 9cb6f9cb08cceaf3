#include "tests/support/CompanionExcel.h"

#include "tests/support/BookBuilder.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace testbooks {

void knowCompanionFiles(host::embedded::EmbeddedExcel& excel) {
    excel.addInTitles()[u"Lexitally 2.0.xla"] = u"Lexitally Utility";
    excel.setOpener([](const std::u16string& path) -> std::shared_ptr<WorkbookModel> {
        std::filesystem::path file(path);
        std::error_code ec;
        if (file.extension() != ".xls" || !std::filesystem::is_regular_file(file, ec)) return nullptr;
        return BookBuilder(file.filename().u16string()).worksheet(u"Sheet1").build();
    });
}

} // namespace testbooks
