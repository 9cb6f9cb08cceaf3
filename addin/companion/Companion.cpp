// The companion workbook add-in "Lexitally 2.0.xla" beside the add-in: its
// macro bound to Ctrl+Shift+G, the add-in registered and installed in
// Excel's list at connection and uninstalled at disconnection; and the two
// file utilities of the connect class.
#include "addin/Connect.h"
#include "addin/Resume.h"
#include "host/HostError.h"

namespace addin {

namespace {

// Excel's list knows the companion by its title; the folder by its file name.
const std::u16string companionTitle = u"Lexitally Utility";
const std::u16string companionFile = u"Lexitally 2.0.xla";
const std::u16string sampleFile = u"sample.xls";

} // namespace

// An error trap, not resume-next: the first failure skips what is left of the
// binding and installing, and only "no such title" (9) leads to registration.
void Connect::setupCompanion() {
    int failure = 0;
    try {
        deref(state_.xlApp).onKey(u"^+G", u"showStats");
        auto addIn = deref(deref(state_.xlApp).addIns()).item(companionTitle);
        if (!deref(addIn).installed()) addIn->setInstalled(true);
    } catch (const host::HostError& e) {
        failure = e.number();
    } catch (...) {
        failure = -1;
    }
    if (failure == host::errors::subscriptOutOfRange) registerCompanion();
}

void Connect::registerCompanion() {
    if (FileExists(state_.addinFile(companionFile)))
        addCompanionAddIn();
    else
        uninstallCompanion();
}

// Excel adds a workbook add-in only while some workbook is open, hence the
// sample. It is closed again, unsaved, whether or not the adding worked;
// a failure then goes on to the caller.
void Connect::addCompanionAddIn() {
    auto excel = state_.xlApp;
    std::shared_ptr<host::Workbook> sample;
    bool opened = false;
    if (deref(deref(excel).workbooks()).count() == 0) {
        sample = deref(deref(excel).workbooks()).open(state_.addinFile(sampleFile));
        opened = true;
    }
    try {
        auto addIn = deref(deref(excel).addIns()).add(state_.addinFile(companionFile));
        if (!deref(addIn).installed()) addIn->setInstalled(true);
    } catch (...) {
        if (opened) step([&] { deref(sample).close(false); });
        throw;
    }
    if (opened) deref(sample).close(false);
}

void Connect::uninstallCompanion() {
    auto addIns = deref(state_.xlApp).addIns();
    const int count = deref(addIns).count();
    for (int i = 1; i <= count; ++i) {
        auto addIn = addIns->item(i);
        // Exact and case-sensitive: an entry named otherwise is not ours.
        if (deref(addIn).name() == companionFile) {
            addIn->setInstalled(false);
            return;
        }
    }
}

bool Connect::FileExists(const std::u16string& FileName) {
    return state_.files->kindOf(FileName) == platform::files::PathKind::file;
}

void Connect::LoadDataIntoFile(int16_t DataName, const std::u16string& FileName) {
    if (state_.files->ordinaryFileMatches(FileName)) return;
    // Loaded first: a missing resource leaves no file behind.
    std::string bytes = state_.resources->load(u"CUSTOM", DataName);
    state_.files->writeBytes(FileName, bytes);
}

} // namespace addin
