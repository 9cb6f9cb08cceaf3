#pragma once
// The progress line on standard error, shown only on a terminal: which file
// of how many, and what is being done with it.
#include <chrono>
#include <cstddef>
#include <string>

namespace cli {

class Progress {
public:
    Progress(bool shown, size_t files) : shown_(shown), files_(files) {}
    // A file begins: number counts from 1.
    void file(size_t number, const std::string& name);
    // What the reader or the add-in says it is doing; shown at most five
    // times a second.
    void status(const std::string& text);
    // Wipes the line, before anything else is written to the terminal.
    void clear();

private:
    void show(const std::string& text);

    bool shown_;
    size_t files_;
    std::string prefix_;
    bool onScreen_ = false;
    std::chrono::steady_clock::time_point last_;
};

} // namespace cli
