// Running the openEMS engine and its far-field program as child processes
// in a work folder: progress from the engine's output, the last lines of a
// failed run, an interrupted run stopped with its child and its children.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace horn::sim {
class StopSignals;
}

namespace horn::fdtd {

// One progress line of the engine.
struct Progress {
    double seconds = 0;  // wall time of the engine so far
    long long timestep = 0;
    double megacellsPerSecond = 0;
    double energyDb = 0;  // energy relative to its peak (dB, <= 0)
};

// Reads an engine progress line "[@ 4s] Timestep: 240 || Speed: 189.8 MC/s
// (...) || Energy: ~6.10e-11 (- 0.00dB)"; false for any other line.
bool parseProgress(const std::string& line, Progress& progress);

// The engine's closing lines "Time for 2480 iterations with 3182832.00
// cells : 52.44 sec" and "Speed: 150.51 MCells/s": what it did and how fast.
struct EngineSummary {
    long long timesteps = 0;
    double megacellsPerSecond = 0;
};
bool parseSummary(const std::string& line, EngineSummary& summary);

// Seconds left until the energy falls to `targetDb`, from its decay over
// the last five progress lines (negative: not yet known).
double secondsLeft(const std::vector<Progress>& history, double targetDb);

// A child run that failed: the program, how it ended and its last lines.
struct ChildFailure {
    std::string message;
};

struct ChildResult {
    int status = 0;                 // exit status (or 128 + signal)
    std::vector<std::string> tail;  // the last lines of its output
    double seconds = 0;             // wall time
};

// Runs `argv` (argv[0] looked up on PATH) in `folder` with its standard
// output and error read line by line into `onLine`; the last lines are
// kept.  Throws ChildFailure when the program cannot be started.  A signal
// of `stop` received meanwhile ends the child with its process group
// (SIGTERM, then SIGKILL after five seconds) and throws sim::Interrupted.
ChildResult runChild(const std::vector<std::string>& argv, const std::string& folder,
                     const std::function<void(const std::string&)>& onLine, sim::StopSignals& stop);

// Is a program of that name on PATH?
bool onPath(const std::string& program);

}  // namespace horn::fdtd
