// The flareopt run: a horn the design tools wrote, reshaped until it meets
// the goals of a goals file over a band (analysed by mode matching), and
// written again as a horn of the same kind; optionally the yield of horns
// made to a tolerance.
#pragma once

#include <atomic>
#include <functional>

#include "objective.hpp"
#include "run.hpp"

namespace horn {

inline constexpr const char* kFlareopt = "flareopt";

struct OptEnvironment {
    // Set by an interrupt: the search ends and the best horn so far is
    // written.
    const std::atomic<bool>* interrupted = nullptr;
    // Progress and the best value so far on the error stream (main: when it
    // is a terminal).
    bool progress = false;
    // The analysis of a candidate (tests give stand-ins); empty: mode
    // matching on `threads` threads.
    std::function<opt::Analysis(const HornModel& design, int threads)> analysis;
};

// flareopt FILE.tor --goals GOALS [--vary WHAT]... [-o PREFIX] [--threads N]
// [--evaluations N] [--restarts N] [--seed N] [--depth-points K]
// [--converter-slots M] [--min-wall W] [--tolerance SPEC --samples N]
// [--robust]; --help, --version.
void flareoptFlow(Io& io, const OptEnvironment& env);

}  // namespace horn
