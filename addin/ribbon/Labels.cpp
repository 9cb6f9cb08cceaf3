#include "addin/ribbon/Labels.h"

#include <algorithm>
#include <array>
#include <utility>

namespace addin {

const std::u16string englishLine = u"En;Count Active Sheet;Count All Sheets;Count Selected Cells;Word Count;"
                                   u";About Norvane;Remove Word Count;Online Help;Select Language;Help;"
                                   u"Statistics;Words;Characters (no spaces);Characters (with spaces);"
                                   u"Sheets (Visible);Sheets (Hidden);Active Sheet;Active Workbook;Selected Cells;"
                                   u"Include Text Frames, WordArt &Shapes;Allow Auto Count;Count;"
                                   u"Please Add a Workbook or Open a File;;List is Updated;Update Language List;"
                                   u"Hindi;Arabic;Russian;Japanese;Korean;Chinese;Send Feedback";

namespace {

const std::array<std::pair<std::u16string_view, int>, 17> labels{{
    {u"btnCountActiveSheet", 1},
    {u"btnCountAllSheets", 2},
    {u"btnCountSelectedCells", 3},
    {u"Group1", 4},
    {u"btnAbout", 6},
    {u"btnExit", 7},
    {u"btnHelp", 8},
    {u"mnuLanguage", 9},
    {u"Group2", 10},
    {u"btnUpdateLanguageList", 26},
    {u"btnHi", 27},
    {u"btnAr", 28},
    {u"btnRu", 29},
    {u"btnJa", 30},
    {u"btnKo", 31},
    {u"btnZs", 32},
    {u"btnFeedback", 33},
}};

// In the order the codes are compared.
const std::array<std::pair<std::u16string_view, int>, 12> pictures{{
    {u"En", 101},
    {u"Hi", 102},
    {u"Ar", 103},
    {u"Ko", 104},
    {u"Ja", 105},
    {u"Fr", 106},
    {u"De", 107},
    {u"It", 108},
    {u"Zs", 109},
    {u"Ru", 110},
    {u"Es", 111},
    {u"Up", 112},
}};

std::u16string buildMenuXml() {
    struct Toggle {
        std::u16string_view code;
        bool alwaysVisible;
        std::u16string_view label; // empty: asked of setDefaultLanguage
    };
    static constexpr Toggle toggles[] = {
        {u"En", true, u"English"},   {u"Hi", true, u""},           {u"Ar", false, u""},
        {u"Ru", false, u""},         {u"Ja", false, u""},          {u"Ko", false, u""},
        {u"Zs", false, u""},         {u"Fr", false, u"Française"}, {u"Es", false, u"Español"},
        {u"It", false, u"Italiano"}, {u"De", false, u"Deutsch"},
    };
    std::u16string xml = u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\" >";
    for (const auto& t : toggles) {
        std::u16string id = u"btn" + std::u16string(t.code);
        xml += u"<toggleButton id=\"" + id + u"\" onAction=\"" + id +
               u"_Click\" getPressed=\"chkPressed\" getImage=\"setDefImageOnButton\"";
        if (!t.alwaysVisible) xml += u" getVisible=\"chkLangAvailableOrNot\"";
        if (t.label.empty())
            xml += u" getLabel=\"setDefaultLanguage\"";
        else
            xml += u" label=\"" + std::u16string(t.label) + u"\"";
        xml += u" />";
    }
    xml += u"<menuSeparator id=\"menusep1\" getTitle=\"GetTitle\" />";
    xml += u"<button id=\"btnUpdateLanguageList\" onAction=\"btnUpdateLanguageList_Click\" "
           u"getImage=\"setDefImageOnButton\" getLabel=\"setDefaultLanguage\" />";
    xml += u"</menu>";
    return xml;
}

} // namespace

int labelField(std::u16string_view controlId) {
    for (const auto& [id, field] : labels)
        if (id == controlId) return field;
    return -1;
}

int pictureResource(std::u16string_view code, bool withListPicture) {
    for (const auto& [c, resource] : pictures)
        if (c == code && (withListPicture || resource != 112)) return resource;
    return 101;
}

std::u16string_view controlCode(std::u16string_view controlId) {
    return controlId.size() > 3 ? controlId.substr(3, 2) : std::u16string_view();
}

const std::u16string& languageMenuXml() {
    static const std::u16string xml = buildMenuXml();
    return xml;
}

std::vector<std::u16string> otherToggles(std::u16string_view code) {
    // The others, in one order, with btnAr standing where the chosen toggle
    // would be.
    static constexpr std::u16string_view order[] = {u"Hi", u"En", u"Fr", u"Es", u"It",
                                                    u"De", u"Ko", u"Ja", u"Ru", u"Zs"};
    std::vector<std::u16string> ids;
    for (auto c : order)
        ids.push_back(u"btn" + std::u16string(c == code ? u"Ar" : c));
    return ids;
}

} // namespace addin
