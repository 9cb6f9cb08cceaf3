// The companion workbook add-in at connection and disconnection, and the
// connect class's two file utilities, against real files in a folder of
// the test's own.
#include "FailingHost.h"
#include "Fixture.h"

#include "host/HostError.h"
#include "host/Text.h"
#include "tests/support/CompanionExcel.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace host::embedded {
// Found by googletest next to the type.
void PrintTo(const Closing& c, std::ostream* os) {
    *os << "{" << utf8(c.name) << (c.saveChanges ? ", saved}" : ", unsaved}");
}
} // namespace host::embedded

namespace {

namespace fs = std::filesystem;
using namespace fixture;
using host::embedded::AddInEntry;
using host::embedded::Closing;

// A fresh add-in folder, gone again with the object.
class Folder {
public:
    const fs::path& path() const { return folder_.path(); }
    std::u16string file(const char* name) const { return (path() / name).u16string(); }
    void put(const char* name, const std::string& bytes) const {
        std::ofstream(path() / name, std::ios::binary) << bytes;
    }

private:
    testbooks::ScratchFolder folder_{"lexitally-companion"};
};

// Each test runs in a process of its own, beside other runs of the suite: a
// folder made in another process is left alone.
TEST(CompanionFolder, LeavesTheFolderOfAnotherProcessAlone) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        try {
            Folder theirs;
            theirs.put("theirs.txt", "x");
            const std::string path = theirs.path().string();
            const bool sent = ::write(channel[1], path.data(), path.size()) == ssize_t(path.size());
            // Leaves without unwinding: the folder and its file stay.
            ::_exit(sent ? 0 : 1);
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(channel[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char buffer[4096];
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    ::close(channel[0]);
    ASSERT_GT(got, 0);
    const fs::path theirs(std::string(buffer, size_t(got)));

    {
        Folder mine;
        EXPECT_NE(mine.path(), theirs);
        EXPECT_TRUE(fs::exists(theirs / "theirs.txt"));
    }
    EXPECT_TRUE(fs::exists(theirs / "theirs.txt"));
    fs::remove_all(theirs);
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An entry of Excel's add-in list as the tests compare it.
struct Entry {
    std::u16string title, name;
    bool installed;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << host::utf8(e.title) << ", " << host::utf8(e.name) << ", "
              << (e.installed ? "installed" : "not installed") << "}";
}

std::vector<Entry> entriesOf(host::embedded::EmbeddedExcel& excel) {
    std::vector<Entry> list;
    for (const auto& e : excel.addInList())
        list.push_back({e->title, e->name, e->installed});
    return list;
}

void addEntry(host::embedded::EmbeddedExcel& excel, const Entry& e, std::u16string path = u"C:\\Old\\") {
    auto entry = std::make_shared<AddInEntry>();
    entry->title = e.title;
    entry->name = e.name;
    entry->path = path + e.name;
    entry->installed = e.installed;
    excel.addInList().push_back(entry);
}

// Excel with the companion's title and sample.xls known, and the add-in
// about to connect from a folder of its own.
struct Companion {
    Companion() { testbooks::knowCompanionFiles(*excel); }
    void withFiles() const {
        folder.put("Lexitally 2.0.xla", "add-in");
        folder.put("sample.xls", "sample");
    }
    std::shared_ptr<host::embedded::EmbeddedExcel> excel = host::embedded::EmbeddedExcel::create();
    std::shared_ptr<platform::ui::HeadlessUi> ui = std::make_shared<platform::ui::HeadlessUi>();
    Folder folder;
    addin::AddinState state{ui, folder.path().u16string()};
    addin::Connect connect{state};
};

const Entry installedCompanion{u"Lexitally Utility", u"Lexitally 2.0.xla", true};
const Entry uninstalledCompanion{u"Lexitally Utility", u"Lexitally 2.0.xla", false};

TEST(Companion, ConnectionBindsTheKeyAndInstallsTheCompanion) {
    struct Case {
        const char* name;
        bool filesPresent;
        bool workbookOpen;
        std::vector<Entry> before, after;
        std::vector<Closing> closings;
    };
    const Case cases[] = {
        {"first connection, no workbook open: the sample is opened and closed unsaved",
         true,
         false,
         {},
         {installedCompanion},
         {{u"sample.xls", false}}},
        {"first connection with a workbook open: the sample is not touched", true, true, {}, {installedCompanion}, {}},
        {"known by its title: installed without adding", true, false, {uninstalledCompanion}, {installedCompanion}, {}},
        {"known and installed: nothing changes", false, false, {installedCompanion}, {installedCompanion}, {}},
        {"file missing, title unknown: nothing added; the first entry of that exact name uninstalled",
         false,
         false,
         {{u"Analysis", u"LEXITALLY 2.0.XLA", true},
          {u"Other", u"Lexitally 2.0.xla", true},
          {u"Again", u"Lexitally 2.0.xla", true}},
         {{u"Analysis", u"LEXITALLY 2.0.XLA", true},
          {u"Other", u"Lexitally 2.0.xla", false},
          {u"Again", u"Lexitally 2.0.xla", true}},
         {}},
        {"file missing, list empty: nothing changes", false, true, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Companion x;
        if (c.filesPresent) x.withFiles();
        auto book = BookBuilder(u"Mine.xlsx").worksheet(u"Sheet1").build();
        if (c.workbookOpen) x.excel->addWorkbook(book);
        for (const Entry& e : c.before)
            addEntry(*x.excel, e);

        x.connect.OnConnection(x.excel);

        EXPECT_EQ(x.excel->keyBindings().at(u"^+G"), u"showStats");
        EXPECT_EQ(entriesOf(*x.excel), c.after);
        EXPECT_EQ(x.excel->closings(), c.closings);
        std::vector<std::shared_ptr<WorkbookModel>> open;
        if (c.workbookOpen) open.push_back(book);
        EXPECT_EQ(x.excel->openBooks(), open);
        if (c.filesPresent && c.before.empty()) {
            // Added from the add-in's own folder.
            EXPECT_EQ(x.excel->addInList().at(0)->path, x.folder.file("Lexitally 2.0.xla"));
        }
    }
}

// Disconnection uninstalls the companion and leaves it in Excel's list, so
// the next connection finds it by its title.
TEST(Companion, DisconnectionUninstallsAndReconnectionInstallsAgain) {
    Companion x;
    x.withFiles();
    x.connect.OnConnection(x.excel);
    ASSERT_EQ(entriesOf(*x.excel), std::vector<Entry>{installedCompanion});

    x.connect.OnDisconnection();
    EXPECT_EQ(entriesOf(*x.excel), std::vector<Entry>{uninstalledCompanion});
    EXPECT_EQ(x.excel->keyBindings().at(u"^+G"), u"showStats") << "the key stays bound";

    x.connect.OnConnection(x.excel);
    EXPECT_EQ(entriesOf(*x.excel), std::vector<Entry>{installedCompanion});
    EXPECT_EQ(x.excel->closings().size(), 1u) << "the sample is opened at the first connection only";
}

// The trap around binding and installing takes only "no such title" to
// registration; registration's own failures stop it where they happen and
// are dropped by the connection, except that the sample is always closed.
TEST(Companion, FailuresOnTheWay) {
    struct Case {
        const char* failing; // the host call that fails with 1004
        std::vector<Entry> before, after;
        std::vector<Closing> closings;
        size_t booksLeftOpen;
    };
    const Case cases[] = {
        {"Application.onKey", {}, {}, {}, 0},
        {"AddIns.item", {}, {}, {}, 0},
        {"AddIn.setInstalled", {uninstalledCompanion}, {uninstalledCompanion}, {}, 0},
        {"Workbooks.open", {}, {}, {}, 0},
        {"AddIns.add", {}, {}, {{u"sample.xls", false}}, 0},
        {"AddIn.installed", {}, {{u"Lexitally Utility", u"Lexitally 2.0.xla", false}}, {{u"sample.xls", false}}, 0},
        {"Workbook.close", {}, {installedCompanion}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        Companion x;
        x.withFiles();
        for (const Entry& e : c.before)
            addEntry(*x.excel, e);
        auto injector = std::make_shared<Injector>();
        injector->failMethod = c.failing;
        auto app = failingHost(x.excel, injector);

        EXPECT_NO_THROW(x.connect.OnConnection(app));

        EXPECT_EQ(injector->failedMethod, c.failing);
        EXPECT_EQ(entriesOf(*x.excel), c.after);
        EXPECT_EQ(x.excel->closings(), c.closings);
        EXPECT_EQ(x.excel->openBooks().size(), c.booksLeftOpen);
    }
}

TEST(FileExists, TrueOnlyForAPathWithAttributesThatIsNoFolder) {
    Companion x;
    x.folder.put("present.txt", "x");
    fs::create_directory(x.folder.path() / "folder");
    struct Case {
        std::u16string path;
        bool exists;
    };
    const Case cases[] = {
        {x.folder.file("present.txt"), true},
        {x.folder.file("folder"), false},
        {x.folder.path().u16string(), false},
        {x.folder.file("missing.txt"), false},
        {x.folder.file("missing") + u"/present.txt", false},
        {u"", false},
        // Read up to the NUL this would name the file that is there.
        {x.folder.file("present.txt") + std::u16string(1, u'\0') + u"more", false},
        {x.folder.file("present.txt") + u"\xD800", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(host::utf8(c.path));
        EXPECT_EQ(x.connect.FileExists(c.path), c.exists);
    }
}

TEST(LoadDataIntoFile, WritesTheCustomResourceIntoANewFileOnly) {
    const std::string data("list\0\xFF\xFE bytes\r\n", 16);
    Companion x;
    auto resources = std::make_shared<platform::files::ResourceTable>();
    resources->entries[{u"CUSTOM", 101}] = data;
    resources->entries[{u"BITMAP", 7}] = "picture";
    x.state.resources = resources;

    const auto fresh = x.folder.path() / "fresh.txt";
    x.connect.LoadDataIntoFile(101, fresh.u16string());
    EXPECT_EQ(bytesOf(fresh), data);

    x.folder.put("kept.txt", "mine");
    x.connect.LoadDataIntoFile(101, x.folder.file("kept.txt"));
    EXPECT_EQ(bytesOf(x.folder.path() / "kept.txt"), "mine");

    // Only resources of type "CUSTOM" count; a missing one fails with the
    // loader's error and leaves no file.
    for (int16_t id : {int16_t(7), int16_t(102), int16_t(-1)}) {
        SCOPED_TRACE(id);
        const auto none = x.folder.path() / ("none" + std::to_string(id) + ".txt");
        try {
            x.connect.LoadDataIntoFile(id, none.u16string());
            ADD_FAILURE() << "no error";
        } catch (const host::HostError& e) {
            EXPECT_EQ(e.number(), 326);
            EXPECT_EQ(std::string(e.what()), "Resource with identifier '" + std::to_string(id) + "' not found");
        }
        EXPECT_FALSE(fs::exists(none));
    }

    // A folder is no ordinary file: the resource goes to a file that cannot be
    // made, and the failure comes out.
    fs::create_directory(x.folder.path() / "folder");
    EXPECT_ANY_THROW(x.connect.LoadDataIntoFile(101, x.folder.file("folder")));
}

} // namespace
