// The flaresweep run: a design tool's dialogue replayed once for every
// combination of the values set, each run in a folder of its own, and the
// table (and pictures) of every design.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string_view>

#include "run.hpp"
#include "sweep_tool.hpp"

namespace horn {

inline constexpr const char* kFlaresweep = "flaresweep";

struct SweepEnvironment {
    // Progress on the error stream (main: when it is a terminal).
    bool progress = false;
    // Set by an interrupt: no further run starts; the runs under way end,
    // and the table holds every finished row.
    const std::atomic<bool>* interrupted = nullptr;
    // The tools by name (tests give stand-ins).
    std::function<const sweep::SweepTool*(std::string_view)> findTool = sweep::findSweepTool;
    // This program, absolute: what every task of a cluster sweep runs.
    std::filesystem::path program;
    // The flaresim of --sim; empty: the one beside this program, in its
    // build tree or on PATH (tests give stand-ins).
    std::filesystem::path flaresim;
};

// flaresweep TOOL REPLAY [--set KEY=VALUES]... [--out DIR] [--csv FILE]
// [--json FILE] [--plot KEY]... [--jobs N] [--sim METHOD [--sim-option
// ARG]... [--sim-time-limit S]] [--cluster slurm ...]; flaresweep
// --collect DIR; --resume DIR; --task DIR N; flaresweep TOOL --keys;
// --help, --version.
void flaresweepFlow(Io& io, const SweepEnvironment& env);

}  // namespace horn
