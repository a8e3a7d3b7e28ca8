/*
 * Keeps the table of analysis methods and picks from it, by the --method word or by the kind of
 * horn. Each entry wraps its method in the common call signature, so a caller can run any of them
 * alike.
 */
#include "methods.hpp"

#include "aperture_method.hpp"
#include "fdtd_method.hpp"
#include "modes_method.hpp"

namespace horn::sim {

namespace {

// Built on the first call and kept until the program ends, so the pointers and references handed
// out below stay valid.
const std::vector<MethodEntry>& methods() {
    static const std::vector<MethodEntry> all = {
        {"aperture", "aperture method (Huygens source without ground plane)",
         [](const HornSetup& setup, const Sampling& sampling, const MethodOptions&) {
             return apertureMethod(setup, sampling);
         }},
        {"fdtd", "full-wave FDTD on the openEMS engine", fdtdMethod, true},
        // The band at once: its frequencies run on threads.
        {"modes", "mode matching of the inner wall, Huygens source of the aperture modes",
         [](const HornSetup& setup, const Sampling& sampling, const MethodOptions& o) {
             return modesMethod(setup, sampling, ModesOptions{o.modes, o.sectionLength, o.threads});
         },
         true},
    };
    return all;
}

}  // namespace

const MethodEntry* findMethod(const std::string& name) {
    for (const MethodEntry& m : methods())
        if (name == m.name) return &m;
    return nullptr;
}

const MethodEntry& defaultMethod(const HornSetup& setup, double sectionLength, std::string& why) {
    // Cleared first, so a reason stays only when a circular horn falls back to the aperture
    // method.
    why.clear();
    if (setup.isCircular()) {
        const std::optional<std::string> notBuilt = modesNotBuilt(setup, sectionLength);
        // Dereferenced unchecked: the table must keep an entry of this name, and "aperture"
        // likewise.
        if (!notBuilt) return *findMethod("modes");
        why = *notBuilt;
    }
    return *findMethod("aperture");
}

std::string methodNames() {
    std::string names;
    for (const MethodEntry& m : methods()) names += (names.empty() ? "" : ", ") + std::string(m.name);
    return names;
}

}  // namespace horn::sim
