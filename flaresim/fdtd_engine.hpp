// What the openEMS engine shows while it runs (it runs as a child process,
// common/process): its progress lines, its closing summary, and the time
// left that they tell.
#pragma once

#include <string>
#include <vector>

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

}  // namespace horn::fdtd
