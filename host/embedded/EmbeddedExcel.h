#pragma once
// A portable Excel: the host interfaces over our own workbook model, with the
// knobs a test or the command-line counter needs to set the scene (version,
// open workbooks, active sheet, selection, add-in lists, menu bar).
#include "host/Excel.h"
#include "host/embedded/Model.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host::embedded {

struct AddInEntry {
    std::u16string title; // what AddIns(title) finds
    std::u16string name;  // the file name
    std::u16string path;
    bool installed = false;
};

// A workbook closed through Workbook.Close, and how.
struct Closing {
    std::u16string name;
    bool saveChanges = false;
    bool operator==(const Closing&) const = default;
};

struct ComAddInEntry {
    std::u16string progId;
    bool connected = true;
    std::function<void()> onDisconnect;
};

struct ControlModel {
    int type = 1; // 1 button, 10 popup
    std::u16string caption, tag;
    int faceId = 0, style = 0;
    Variant parameter;
    bool beginGroup = false;
    bool temporary = true;
    std::vector<std::shared_ptr<ControlModel>> children;
    std::weak_ptr<ControlModel> parent;
    std::vector<std::pair<int, ClickHandler>> clickHandlers;
    int nextHandlerId = 1;
};

struct CommandBarModel {
    std::u16string name;
    bool visible = true;
    std::shared_ptr<ControlModel> root = std::make_shared<ControlModel>();
};

class EmbeddedExcel : public Application, public std::enable_shared_from_this<EmbeddedExcel> {
public:
    static std::shared_ptr<EmbeddedExcel> create();

    // Application
    Variant version() override { return version_; }
    std::shared_ptr<Workbooks> workbooks() override;
    std::shared_ptr<Workbook> activeWorkbook() override;
    std::shared_ptr<Sheet> activeSheet() override;
    std::shared_ptr<Sheets> sheets() override;
    std::shared_ptr<Worksheets> worksheets() override;
    std::shared_ptr<Range> selection() override;
    std::shared_ptr<Range> intersect(Range& a, Range& b) override;
    std::shared_ptr<AddIns> addIns() override;
    std::shared_ptr<COMAddIns> comAddIns() override;
    std::shared_ptr<CommandBars> commandBars() override;
    void onKey(std::u16string_view key, std::u16string_view procedure) override;

    // Setting the scene.
    void setVersion(Variant v) { version_ = std::move(v); }
    // Adds an open workbook and makes it the active one.
    void addWorkbook(std::shared_ptr<WorkbookModel> book);
    // Workbooks.Open reads files through this; it returns null for a file
    // it cannot find and throws HostError for one it cannot read.
    void setOpener(std::function<std::shared_ptr<WorkbookModel>(const std::u16string& path)> opener) {
        opener_ = std::move(opener);
    }
    const std::vector<std::shared_ptr<WorkbookModel>>& openBooks() const { return books_; }
    // Every workbook closed so far, in order. Nothing is ever saved.
    const std::vector<Closing>& closings() const { return closings_; }
    std::shared_ptr<WorkbookModel> activeBook() const { return active_ < books_.size() ? books_[active_] : nullptr; }
    // Activates a sheet of the active workbook by its 0-based tab index.
    void activateSheet(size_t index);

    std::vector<std::shared_ptr<AddInEntry>>& addInList() { return addIns_; }
    // The title Excel shows for an add-in workbook added by file name.
    std::map<std::u16string, std::u16string>& addInTitles() { return addInTitles_; }
    std::vector<std::shared_ptr<ComAddInEntry>>& comAddInList() { return comAddIns_; }
    std::vector<std::shared_ptr<CommandBarModel>>& commandBarList() { return bars_; }
    const std::map<std::u16string, std::u16string>& keyBindings() const { return keys_; }

    // Raises the Click event of a command bar button, as a user's click does.
    static void click(const std::shared_ptr<ControlModel>& control, bool& cancelDefault);

    // Stands for Excel's share of processing pending window messages (repaint
    // and the like); tests hook in to act in the middle of a count.
    std::function<void()> messageHook;
    void processPendingMessages() {
        if (messageHook) messageHook();
    }

private:
    EmbeddedExcel();
    friend class EmbeddedWorkbooks;
    friend class EmbeddedWorkbook;
    friend class EmbeddedAddIns;

    Variant version_ = Variant(u"16.0");
    std::vector<std::shared_ptr<WorkbookModel>> books_;
    std::vector<Closing> closings_;
    size_t active_ = 0;
    std::function<std::shared_ptr<WorkbookModel>(const std::u16string&)> opener_;
    std::vector<std::shared_ptr<AddInEntry>> addIns_;
    std::map<std::u16string, std::u16string> addInTitles_;
    std::vector<std::shared_ptr<ComAddInEntry>> comAddIns_;
    std::vector<std::shared_ptr<CommandBarModel>> bars_;
    std::map<std::u16string, std::u16string> keys_;
};

// Host objects over model pieces, for tests and the command-line counter.
std::shared_ptr<Worksheet> worksheetOf(std::shared_ptr<WorkbookModel> book, std::shared_ptr<SheetModel> sheet);

} // namespace host::embedded
