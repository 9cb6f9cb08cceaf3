#include "remover/CommandLine.h"

namespace remover {

std::u16string argumentsOf(std::u16string_view commandLine) {
    size_t i = 0;
    if (!commandLine.empty() && commandLine[0] == u'"') {
        // A quoted name ends at the next quote, or runs to the end.
        size_t close = commandLine.find(u'"', 1);
        i = close == std::u16string_view::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != u' ' && commandLine[i] != u'\t')
            ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == u' ' || commandLine[i] == u'\t'))
        ++i;
    return std::u16string(commandLine.substr(i));
}

} // namespace remover
