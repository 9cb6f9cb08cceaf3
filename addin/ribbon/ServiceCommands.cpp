#include "addin/AddinState.h"
#include "addin/Connect.h"
#include "addin/Site.h"
#include "addin/forms/frmRE.h"
#include "addin/forms/frmUG.h"

namespace addin {

void Connect::btnAbout_Click() { showAbout(state_); }
void Connect::btnHelp_Click() { openHelp(state_); }
void Connect::btnFeedback_Click() { showFeedback(state_); }

void showAbout(AddinState& state) {
    auto form = state.aboutWindow();
    state.ui().showModal(*form);
}

// Loads the about window without showing it; it stays loaded.
void openHelp(AddinState& state) { state.aboutWindow()->BrowseTo(sitePage(u"/lexitallyhelp.html")); }

void showFeedback(AddinState& state) {
    auto form = state.feedbackWindow();
    state.ui().showModal(*form);
}

} // namespace addin
