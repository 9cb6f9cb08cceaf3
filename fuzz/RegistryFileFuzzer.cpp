// The emulated registry's backing file: any file loads without harm, and a
// loaded tree, saved and loaded again, is the same tree.
#include "fuzz/Check.h"
#include "fuzz/Scratch.h"
#include "registry/EmulatedRegistry.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using fuzzing::check;

using registry::emulation::Key;
using registry::emulation::Tree;

bool sameKey(const Key& a, const Key& b) {
    if (a.name != b.name || a.deleted != b.deleted || a.subkeys.size() != b.subkeys.size() ||
        a.values.size() != b.values.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i) {
        const auto &x = a.values[i], &y = b.values[i];
        if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
    for (size_t i = 0; i < a.subkeys.size(); ++i)
        if (a.subkeys[i]->parent != &a || !sameKey(*a.subkeys[i], *b.subkeys[i])) return false;
    return true;
}

bool sameTree(const Tree& a, const Tree& b) {
    return sameKey(*a.currentUser, *b.currentUser) && sameKey(*a.localMachine, *b.localMachine) &&
           sameKey(*a.users, *b.users);
}

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzzing::Scratch scratch;
    auto file = scratch.write("registry", std::string_view(reinterpret_cast<const char*>(data), size));
    Tree first;
    registry::emulation::load(first, file);
    auto saved = scratch.folder() / "saved";
    registry::emulation::save(first, saved);
    Tree second;
    registry::emulation::load(second, saved);
    check(sameTree(first, second), "a saved tree loads as it was");
    auto again = scratch.folder() / "again";
    registry::emulation::save(second, again);
    check(slurp(saved) == slurp(again), "a tree saved, loaded and saved again gives the same file");
    return 0;
}
