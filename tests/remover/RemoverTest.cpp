// The removal program's registry work against the emulated registry: which
// of Excel's add-in entries a run removes, and which it must leave alone.
#include "registry/RegistryApi.h"
#include "registry/RegistryEmulation.h"
#include "registry/cRegistry.h"
#include "remover/CommandLine.h"
#include "remover/Form1.h"
#include "remover/Module1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

using registry::cRegistry;
using registry::api::HKEY_CURRENT_USER;

const std::u16string addinPath = u"C:\\Users\\ann\\AppData\\Local\\Lexitally\\Lexitally 2.0.xla";
const std::u16string quoted = u"\"" + addinPath + u"\"";
const std::u16string program = u"\"C:\\Users\\ann\\AppData\\Local\\Lexitally\\LXT2AD.exe\" ";

enum class List { Open, Manager };

struct Entry {
    const char16_t* version;
    List list;
    std::u16string name;
    std::u16string data; // the Add-in Manager's values hold an empty text
};

std::u16string keyOf(const char16_t* version, List list) {
    return std::u16string(u"software\\microsoft\\office\\") + version + u"\\Excel\\" +
           (list == List::Open ? u"options" : u"Add-in Manager");
}

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

std::string describe(const Entry& e) {
    return narrow(e.version) + (e.list == List::Open ? " options " : " Add-in Manager ") + narrow(e.name) + "=" +
           narrow(e.data);
}

cRegistry at(const std::u16string& section) {
    cRegistry reg;
    reg.ClassKey(HKEY_CURRENT_USER);
    reg.SectionKey(section);
    return reg;
}

void plant(const Entry& e) {
    cRegistry reg = at(keyOf(e.version, e.list));
    reg.CreateKey();
    reg.ValueKey(e.name);
    reg.ValueType(static_cast<std::int32_t>(registry::api::REG_SZ));
    reg.Value(e.data);
}

// Every value left in the lists of the versions the entries name.
std::multiset<std::string> remaining(const std::vector<Entry>& planted) {
    std::set<std::pair<std::u16string, List>> lists;
    for (const auto& e : planted)
        lists.insert({e.version, e.list});
    std::multiset<std::string> left;
    for (const auto& [version, list] : lists) {
        cRegistry reg = at(keyOf(version.c_str(), list));
        std::vector<std::u16string> names;
        std::int32_t count = 0;
        reg.EnumerateValues(names, count);
        for (const auto& name : names) {
            reg.ValueKey(name);
            left.insert(describe({version.c_str(), list, name, registry::textOf(reg.Value())}));
        }
    }
    return left;
}

struct Case {
    const char* name;
    std::u16string arguments; // what follows the program's name
    std::vector<Entry> planted;
    std::vector<size_t> removed; // positions in planted
};

std::vector<Case> cases() {
    const std::u16string other = u"\"C:\\Addins\\Other.xla\"";
    return {
        {"the path goes from every version's lists",
         addinPath,
         {{u"16.0", List::Open, u"OPEN", quoted},
          {u"15.0", List::Open, u"OPEN", quoted},
          {u"14.0", List::Open, u"OPEN", quoted},
          {u"12.0", List::Open, u"OPEN", quoted},
          {u"11.0", List::Open, u"OPEN", quoted},
          {u"10.0", List::Open, u"OPEN", quoted},
          {u"9.0", List::Open, u"OPEN", quoted},
          {u"16.0", List::Manager, addinPath, u""},
          {u"15.0", List::Manager, addinPath, u""},
          {u"14.0", List::Manager, addinPath, u""},
          {u"12.0", List::Manager, addinPath, u""},
          // Excel 2003 and older keep no Add-in Manager list of ours.
          {u"11.0", List::Manager, addinPath, u""},
          {u"10.0", List::Manager, addinPath, u""}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"OPEN2 goes, OPEN and OPEN1 stay, nothing is renumbered",
         addinPath,
         {{u"16.0", List::Open, u"OPEN", other},
          {u"16.0", List::Open, u"OPEN1", u"/R " + other},
          {u"16.0", List::Open, u"OPEN2", quoted},
          {u"16.0", List::Open, u"OPEN3", u"\"C:\\Addins\\Last.xla\""},
          {u"16.0", List::Manager, u"C:\\Addins\\Unloaded.xla", u""},
          {u"16.0", List::Manager, addinPath, u""}},
         {2, 5}},
        {"of two values holding the path only the first goes",
         addinPath,
         {{u"14.0", List::Open, u"OPEN1", quoted}, {u"14.0", List::Open, u"OPEN3", quoted}},
         {0}},
        {"a switch in front of the path, or no quotes, keeps the value",
         addinPath,
         {{u"16.0", List::Open, u"OPEN", u"/R " + quoted},
          {u"16.0", List::Open, u"OPEN1", addinPath},
          {u"12.0", List::Open, u"OPEN", quoted + u" "}},
         {}},
        {"a path in other letter case matches nothing",
         u"c:\\users\\ann\\appdata\\local\\lexitally\\lexitally 2.0.xla",
         {{u"16.0", List::Open, u"OPEN", quoted}, {u"16.0", List::Manager, addinPath, u""}},
         {}},
        {"a command line already in quotes matches only an entry named with them",
         quoted,
         {{u"16.0", List::Open, u"OPEN", quoted},
          {u"14.0", List::Manager, addinPath, u""},
          {u"12.0", List::Manager, quoted, u""}},
         {2}},
        {"blanks after the path are part of it",
         addinPath + u"  ",
         {{u"16.0", List::Open, u"OPEN", quoted}, {u"16.0", List::Open, u"OPEN1", u"\"" + addinPath + u"  \""}},
         {1}},
        {"letters of the ANSI code page pass through it both ways",
         u"C:\\Users\\Zo\u00eb\\Lexitally 2.0.xla",
         {{u"16.0", List::Open, u"OPEN", u"\"C:\\Users\\Zo\u00eb\\Lexitally 2.0.xla\""},
          {u"16.0", List::Manager, u"C:\\Users\\Zo\u00eb\\Lexitally 2.0.xla", u""},
          {u"14.0", List::Open, u"OPEN", u"\"C:\\Users\\Zoe\\Lexitally 2.0.xla\""}},
         {0, 1}},
        {"a key without values is passed over",
         addinPath,
         {{u"15.0", List::Open, u"OPEN", quoted}, {u"12.0", List::Manager, addinPath, u""}},
         {0, 1}},
    };
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Removal : public testing::TestWithParam<Case> {
protected:
    void SetUp() override { registry::emulation::reset(); }
    void TearDown() override { registry::emulation::reset(); }
};

TEST_P(Removal, RemovesExactlyTheMatchingEntries) {
    const Case& c = GetParam();
    for (const auto& e : c.planted)
        plant(e);
    // An empty options key beside them.
    at(keyOf(u"14.0", List::Open)).CreateKey();

    remover::removeAddinEntries(remover::argumentsOf(program + c.arguments));

    std::multiset<std::string> expected;
    for (size_t i = 0; i < c.planted.size(); ++i)
        if (std::find(c.removed.begin(), c.removed.end(), i) == c.removed.end())
            expected.insert(describe(c.planted[i]));
    EXPECT_EQ(remaining(c.planted), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Removal, testing::ValuesIn(cases()), [](const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// A value that cannot be read ends the search of its version silently: the
// match after it stays, and the next version is still cleaned.
TEST(RemovalFailures, AnUnreadableValueEndsOnlyItsOwnVersion) {
    registry::emulation::reset();
    plant({u"16.0", List::Open, u"OPEN1", quoted});
    plant({u"14.0", List::Open, u"OPEN", quoted});
    {
        using namespace registry::api;
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(predefinedKey(HKEY_CURRENT_USER), "software\\microsoft\\office\\16.0\\Excel\\options",
                                0, 0x3F, &key),
                  ERROR_SUCCESS);
        // A text stored with no bytes at all cannot be read as a text.
        ASSERT_EQ(RegSetValueExA(key, "OPEN", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    EXPECT_NO_THROW(remover::removeAddinEntries(addinPath));
    cRegistry open16 = at(keyOf(u"16.0", List::Open));
    open16.ValueKey(u"OPEN1");
    EXPECT_EQ(registry::textOf(open16.Value()), quoted);
    cRegistry open14 = at(keyOf(u"14.0", List::Open));
    std::vector<std::u16string> names;
    std::int32_t count = 0;
    open14.EnumerateValues(names, count);
    EXPECT_EQ(count, 0);
    registry::emulation::reset();
}

TEST(CommandLine, TheArgumentsAreKeptAsReceived) {
    struct Row {
        std::u16string whole, arguments;
    };
    const Row rows[] = {
        {u"\"C:\\Program Files\\Lexitally\\LXT2AD.exe\" C:\\a b\\x.xla", u"C:\\a b\\x.xla"},
        {u"LXT2AD.exe   C:\\x.xla", u"C:\\x.xla"},
        {u"LXT2AD.exe\t\"C:\\x.xla\"  ", u"\"C:\\x.xla\"  "},
        {u"LXT2AD.exe /S C:\\x.xla", u"/S C:\\x.xla"},
        {u"\"LXT2AD.exe\"C:\\x.xla", u"C:\\x.xla"},
        {u"LXT2AD.exe", u""},
        {u"\"LXT2AD.exe", u""},
        {u"", u""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(narrow(remover::argumentsOf(r.whole)), narrow(r.arguments)) << narrow(r.whole);
}

TEST(ContactPage, FollowsTheSiteSetting) {
    registry::emulation::reset();
    EXPECT_EQ(narrow(remover::form1::contactPage()), "https://www.lexitally.com/contact_us.html");
    cRegistry site = at(u"Software\\Lexitally");
    site.CreateKey();
    site.ValueKey(u"Site");
    site.ValueType(static_cast<std::int32_t>(registry::api::REG_SZ));
    site.Value(std::u16string(u"http://localhost:8080/"));
    EXPECT_EQ(narrow(remover::form1::contactPage()), "http://localhost:8080/contact_us.html");
    registry::emulation::reset();
}

} // namespace
