// The language table: loading a language's line from the list file, and the
// labels the Ribbon asks for.
#include "addin/Connect.h"
#include "addin/Resume.h"
#include "addin/Settings.h"
#include "addin/ribbon/Labels.h"
#include "addin/ribbon/LanguageFile.h"

#include <optional>

namespace addin {

namespace {

// The built-in English line stands in for a table that is absent, has no
// fields or an empty code.
bool tableUnusable(const AddinState& state) {
    return !state.langTable || state.langTable->empty() || (*state.langTable)[0].empty();
}

void installEnglish(AddinState& state) { state.langTable = splitText(englishLine, u";"); }

} // namespace

void Connect::loadLanguage(const std::u16string& code) {
    step([&] { state_.langCode = code; });
    std::optional<LanguageLines> lines;
    step([&] {
        lines = chooseLanguageLine(decodeLanguageFile(state_.files->readBytes(state_.addinFile(u"LXT2.txt"))),
                                   state_.langCode);
    });
    if (lines) {
        step([&] {
            if (lines->list) state_.langList = lines->list;
        });
        step([&] {
            if (lines->table) state_.langTable = lines->table;
        });
        if (lines->found) step([&] { saveRegSetting(state_.langCode, u"lid", settingsKey); });
    }
    // Nothing loaded yet: English, so that no message is ever empty, on
    // Excel versions that never ask for a label too.
    if (tableUnusable(state_)) installEnglish(state_);
    step([&] { state_.msgNoWorkbook = state_.langField(23); });
    step([&] { state_.msgListUpdated = state_.langField(25); });
}

std::u16string Connect::setDefaultLanguage(platform::ribbon::RibbonControl& CTRL_ID) {
    std::u16string label;
    if (condition([&] { return tableUnusable(state_); })) step([&] { installEnglish(state_); });
    step([&] {
        int field = labelField(CTRL_ID.Id());
        label = field < 0 ? u" " : state_.langField(static_cast<size_t>(field));
    });
    return label;
}

} // namespace addin
