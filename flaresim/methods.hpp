// The analysis methods flaresim offers, by the name --method takes.
#pragma once

#include <string>
#include <vector>

#include "far_field.hpp"

namespace horn::sim {

struct MethodEntry {
    const char* name;   // the --method word
    const char* about;  // a few words for the table and the picture
    Method run;
    // Computes every frequency in one run (the full-wave engine); a method
    // without it is given a few frequencies at a time (as many as a bounded
    // number of samples holds), so that a run's memory does not grow with
    // its frequencies.
    bool wholeBand = false;
};

// The method of that name, or null.
const MethodEntry* findMethod(const std::string& name);

// The method a run without --method takes: mode matching for the circular
// horns it builds, else the aperture method; `why` says why mode matching
// does not build a circular horn (empty otherwise).  sectionLength is
// --section-length's (0: none given).
const MethodEntry& defaultMethod(const HornSetup& setup, double sectionLength, std::string& why);

// Every method's name, "aperture, ...".
std::string methodNames();

}  // namespace horn::sim
