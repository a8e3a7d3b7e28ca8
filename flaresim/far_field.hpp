// flaresim's analysis methods: each hands on, at every frequency of the
// set-up, the far field of frequency_field.hpp (the cuts, the directivity
// and any further figures of the method).
//
// A method is a function from the horn set-up and the sampling to these
// samples; flaresim's figures and writers take nothing else from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frequency_field.hpp"
#include "horn_setup.hpp"

namespace horn::sim {

class StopSignals;

// The settings of the methods that take any (the full-wave and the
// mode-matching methods).
struct MethodOptions {
    int cellsPerWavelength = 30;  // fdtd: the mesh at the highest frequency
    int absorbingCells = 0;       // fdtd: cells of the absorbing layer (0: the default)
    int threads = 0;              // 0: four (or fewer cores)
    int modes = 0;                // modes: the modes in the widest section (0: the default)
    double sectionLength = 0;     // modes: the longest section of a sloped wall (0: the default)
    std::string keep;             // keep the engine's files in this folder
    // Progress and notes, one line each (for standard error).
    std::function<void(const std::string&)> report = [](const std::string&) {};
    // The run's interrupt signals (stop_signals.hpp), checked where a method
    // waits on a child process; null: held by the method for its run.
    StopSignals* stop = nullptr;
};

// An analysis method: the far field at every frequency of the set-up.
using Method =
    std::function<std::vector<FrequencyField>(const HornSetup&, const Sampling&, const MethodOptions&)>;

}  // namespace horn::sim
