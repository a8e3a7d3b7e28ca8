// The radiation of each run's horn: the flaresim program run as a child
// process on the run's TOR file, in the run's folder, and the figures of
// its CSV file at the design frequency as further columns of the row.
//
// flaresim is found by this rule: beside this program (the folder of
// /proc/self/exe, where both are installed), then in the build tree
// (../flaresim/flaresim from that folder), then on PATH.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sweep_tool.hpp"

namespace horn::sweep {

struct SimSettings {
    std::filesystem::path program;     // the flaresim to run
    std::string method;                // --method's name; empty: flaresim's default
    std::vector<std::string> options;  // further arguments, passed as they are
    int timeLimit = 3600;              // seconds a run may take before it is ended
};

// What --sim takes: aperture, modes, fdtd, or default (flaresim's own).
inline constexpr const char* kSimMethods[] = {"aperture", "modes", "fdtd", "default"};

// The flaresim the rule finds; empty when there is none.
std::filesystem::path findFlaresim();

// The reason the arguments for flaresim cannot be used in a sweep, or
// none: the sweep names the input and the outputs itself (no -o, --output,
// --cut, no second file), and a --keep folder must be inside the run's
// folder.
std::optional<std::string> simOptionFault(const std::vector<std::string>& options);

struct SimOutcome {
    bool started = false;  // the transcripts below belong in the run's folder
    std::string out, err;  // what flaresim showed on its output and error streams
    std::string report;    // why the run gave no figures; empty when it gave them
    std::vector<DesignFigure> figures;
};

// flaresim on `tor` (a file of the run's folder `dir`), its outputs
// `<tor without extension>-sim.*` beside it; ended with SIGTERM (and
// SIGKILL a few seconds later) when it exceeds the time limit or when
// `interrupted` is set.
SimOutcome simulate(const SimSettings& settings, const std::filesystem::path& dir, const std::string& tor,
                    double designFrequency, const std::atomic<bool>* interrupted);

// The figures of flaresim's CSV text: the line whose frequency is nearest
// `designFrequency` (GHz; the first line when it is 0), each column
// "sim_<name>" with the unit of its name's ending split off
// (edge_taper_db: sim_edge_taper in dB).  Throws RunError with the reason
// for a text that is not such a table.
std::vector<DesignFigure> simFigures(const std::string& csv, double designFrequency);

}  // namespace horn::sweep
