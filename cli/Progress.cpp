#include "cli/Progress.h"

#include "host/Text.h"

#include <iostream>

namespace cli {

void Progress::file(size_t number, const std::string& name) {
    if (!shown_) return;
    prefix_ = files_ > 1 ? "file " + std::to_string(number) + " of " + std::to_string(files_) + ": " : "";
    prefix_ += name + ": ";
    last_ = std::chrono::steady_clock::now();
    show("reading");
}

void Progress::status(const std::string& text) {
    if (!shown_ || text.empty()) return;
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    show(text);
}

void Progress::clear() {
    if (!onScreen_) return;
    std::cerr << "\r\033[K" << std::flush;
    onScreen_ = false;
}

void Progress::show(const std::string& text) {
    // One terminal line: cut in whole characters.
    std::u16string line = host::utf16(prefix_ + text);
    if (line.size() > 78) {
        size_t cut = line[76] >= 0xD800 && line[76] <= 0xDBFF ? 76 : 77;
        line = line.substr(0, cut) + u"\u2026";
    }
    std::cerr << "\r\033[K" << host::utf8(line) << std::flush;
    onScreen_ = true;
}

} // namespace cli
