// LXT2.dll's companion workbook add-in and file utilities under Wine: a copy
// of the DLL in a folder of its own with the companion files beside it,
// connected to the Excel stand-in; FileExists and LoadDataIntoFile called by
// name through IDispatch, as a VBA client calls them.
// Arguments: LXT2.dll, and the folder of the shipped resources (LXT2.txt,
// companion/).
#include "ServerFixture.h"
#include "tests/windows/Check.h"

#include "com/LXT2.h"
#include "tests/support/CompanionExcel.h"
#include "tests/windows/excel/StandIn.h"

#include <string>
#include <vector>

using namespace lexitally::win;
using namespace lxt2test;

namespace {

const IID iidExtensibility = {0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};

// Arguments by value; the texts live as long as this list.
struct Args {
    std::vector<unique_bstr> texts;
    std::vector<VARIANT> values;
    Args& text(const std::wstring& s) {
        texts.emplace_back(s);
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = texts.back().get();
        values.push_back(v);
        return *this;
    }
    Args& integer(short n) {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_I2;
        V_I2(&v) = n;
        values.push_back(v);
        return *this;
    }
};

struct Entry {
    std::u16string title, name, path;
    bool installed;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entriesOf(host::embedded::EmbeddedExcel& excel) {
    std::vector<Entry> list;
    for (const auto& e : excel.addInList())
        list.push_back({e->title, e->name, e->path, e->installed});
    return list;
}

// Connects the add-in to the stand-in over this Excel and disconnects it
// again when asked.
class Connection {
public:
    Connection(IDispatch* addin, std::shared_ptr<host::embedded::EmbeddedExcel> excel)
        : extensibility_(com_ptr<IDispatch>(addin).query<IDTExtensibility2>(iidExtensibility)) {
        auto application = standin::application(std::move(excel));
        SAFEARRAY* custom = nullptr;
        CHECK(extensibility_ &&
              extensibility_->OnConnection(application.get(), ext_cm_AfterStartup, nullptr, &custom) == S_OK);
    }
    void disconnect() {
        SAFEARRAY* custom = nullptr;
        CHECK(extensibility_ && extensibility_->OnDisconnection(ext_dm_HostShutdown, &custom) == S_OK);
    }

private:
    com_ptr<IDTExtensibility2> extensibility_;
};

// With no workbook open the companion is added from the DLL's folder through
// the opened and closed sample, then uninstalled at disconnection, and
// found by its title at the next connection.
void checkConnection(const DllCopy& copy, IDispatch* addin) {
    auto excel = host::embedded::EmbeddedExcel::create();
    testbooks::knowCompanionFiles(*excel);
    const std::u16string companion = utf16(copy.file(L"Lexitally 2.0.xla"));
    const std::vector<host::embedded::Closing> sampleClosed{{u"sample.xls", false}};

    Connection first(addin, excel);
    CHECK(entriesOf(*excel) == (std::vector<Entry>{{u"Lexitally Utility", u"Lexitally 2.0.xla", companion, true}}));
    CHECK(excel->closings() == sampleClosed);
    CHECK(excel->openBooks().empty());
    CHECK(excel->keyBindings().count(u"^+G") && excel->keyBindings().at(u"^+G") == u"showStats");
    first.disconnect();
    CHECK(entriesOf(*excel) == (std::vector<Entry>{{u"Lexitally Utility", u"Lexitally 2.0.xla", companion, false}}));

    Connection again(addin, excel);
    CHECK(entriesOf(*excel) == (std::vector<Entry>{{u"Lexitally Utility", u"Lexitally 2.0.xla", companion, true}}));
    CHECK(excel->closings() == sampleClosed);
    again.disconnect();
    CHECK(standin::liveObjects() == 0);
}

// Without the file beside the DLL nothing is added, and an entry of the
// companion's file name under another title is uninstalled.
void checkConnectionWithoutTheFile(const DllCopy& copy, IDispatch* addin) {
    CHECK(DeleteFileW(copy.file(L"Lexitally 2.0.xla").c_str()));
    auto excel = host::embedded::EmbeddedExcel::create();
    testbooks::knowCompanionFiles(*excel);
    auto other = std::make_shared<host::embedded::AddInEntry>();
    *other = {u"Older Utility", u"Lexitally 2.0.xla", u"C:\\Old\\Lexitally 2.0.xla", true};
    excel->addInList().push_back(other);

    Connection connection(addin, excel);
    CHECK(excel->addInList().size() == 1 && !other->installed);
    CHECK(excel->closings().empty());
    connection.disconnect();
}

void checkFileExists(const DllCopy& copy, IDispatch* addin) {
    struct Case {
        std::wstring path;
        bool exists;
    };
    const Case cases[] = {
        {copy.path(), true},
        {copy.folder(), false},
        {copy.file(L"missing.txt"), false},
        {copy.file(L"missing\\LXT2.dll"), false},
        {copy.file(L"a<b>"), false},
        {L"", false},
    };
    for (const Case& c : cases) {
        Args args;
        Call result = call(addin, L"FileExists", args.text(c.path).values);
        CHECK_ROW(result.hr == S_OK && V_VT(result.result.get()) == VT_BOOL, c.path.c_str());
        CHECK_ROW((V_BOOL(result.result.get()) == VARIANT_TRUE) == c.exists, c.path.c_str());
    }
}

// The "CUSTOM" resource 101 is the shipped language list.
void checkLoadDataIntoFile(const DllCopy& copy, IDispatch* addin, const std::wstring& resources) {
    const std::string list = readBytes(resources + L"\\LXT2.txt");
    CHECK(list.size() > 100);

    const std::wstring fresh = copy.file(L"list.txt");
    Args args;
    CHECK(call(addin, L"LoadDataIntoFile", args.integer(101).text(fresh).values).hr == S_OK);
    CHECK(readBytes(fresh) == list);

    const std::wstring kept = copy.file(L"kept.txt");
    CHECK(writeFile(kept, "mine"));
    Args again;
    CHECK(call(addin, L"LoadDataIntoFile", again.integer(101).text(kept).values).hr == S_OK);
    CHECK(readBytes(kept) == "mine");

    // The name is listed as a directory listing lists it: LXT2.dll matches.
    Args pattern;
    CHECK(call(addin, L"LoadDataIntoFile", pattern.integer(101).text(copy.file(L"*.dll")).values).hr == S_OK);

    const std::wstring none = copy.file(L"none.txt");
    Args missing;
    Call failed = call(addin, L"LoadDataIntoFile", missing.integer(102).text(none).values);
    CHECK(failed.hr == DISP_E_EXCEPTION);
    CHECK(failed.scode == static_cast<SCODE>(0x800A0146));
    CHECK(failed.description == L"Resource with identifier '102' not found");
    CHECK(GetFileAttributesW(none.c_str()) == INVALID_FILE_ATTRIBUTES);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: lxt2_companiontest LXT2.dll RESOURCES\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    {
        const std::wstring resources = windowsPath(argv[2]);
        Server built = loadServer(windowsPath(argv[1]));
        if (!CHECK(built.dll)) return check::summary();
        DllCopy copy(built, L"lxt2-companion");
        CHECK(copy.made());
        for (const wchar_t* name : {L"Lexitally 2.0.xla", L"sample.xls"})
            CHECK(writeFile(copy.file(name), readBytes(resources + L"\\companion\\" + name)));
        Server server = loadServer(copy.path());
        if (!CHECK(server.dll)) return check::summary();
        {
            com_ptr<IDispatch> addin = createConnect(server);
            if (!CHECK(addin)) return check::summary();
            checkConnection(copy, addin.get());
            checkFileExists(copy, addin.get());
            checkLoadDataIntoFile(copy, addin.get(), resources);
            checkConnectionWithoutTheFile(copy, addin.get());
        }
        CHECK(server.canUnloadNow() == S_OK);
    }
    CoUninitialize();
    return check::summary();
}
