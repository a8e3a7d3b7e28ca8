// A full-wave run of one horn: the model written into a work folder, the
// engine and the far-field program run there, and their results read back
// as the port's S11, the accepted and radiated power, the directivity, the
// gain and the far field.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fdtd_model.hpp"
#include "fdtd_results.hpp"

namespace horn::sim {
class StopSignals;
}

namespace horn::fdtd {

// The engine's threads unless told otherwise.
inline constexpr unsigned defaultThreads = 4;

struct RunOptions {
    int threads = 0;            // engine and far-field threads; 0: defaultThreads (or fewer cores)
    std::string keep;           // keep the engine's files in this folder ("" : a temporary folder)
    double cutThetaStep = 0.5;  // degrees, of the cuts' far field
    std::vector<double> cutPhi = {0, 45, 90};  // the cuts (degrees): the planes phi and phi + 180
    // Progress and notes, one line each, for standard error.
    std::function<void(const std::string&)> report = [](const std::string&) {};
    // The run's interrupt signals (null: held for the run alone).
    sim::StopSignals* stop = nullptr;
    // The most memory the engine may need, in bytes (0: the machine's
    // physical memory).
    double memoryLimit = 0;
};

struct FrequencyResult {
    double frequency = 0;  // Hz
    Complex s11;
    double acceptedPower = 0;  // W, at the port
    double radiatedPower = 0;  // W, through the near-field surface
    FarField cuts;             // theta from 0 to 180 on the planes phi and phi + 180 of RunOptions::cutPhi
};

struct RunResult {
    long long cells = 0;
    long long timesteps = 0;
    double engineSeconds = 0;    // the engine's run
    double farFieldSeconds = 0;  // the far-field program's runs
    double totalSeconds = 0;     // the whole run, model to results
    double megacellsPerSecond = 0;
    std::vector<std::string> notes;
    std::vector<FrequencyResult> frequencies;
};

// The full-wave method cannot run or failed; the text is one line.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine's memory for a mesh of that many cells, in bytes: measured
// with openEMS 0.0.35 at 2.2 and 6.3 million cells (its fields, material
// coefficients and near-field dumps), about 120 MB and 140 bytes a cell.
double engineMemory(long long cells);

// Runs the horn; throws EngineError, or sim::Interrupted after SIGINT,
// SIGTERM or SIGHUP (the engine's process group ended, the work folder
// then removed unless kept).  Before the engine starts it reports the
// mesh's cells and the engine's memory estimate, and refuses a mesh whose
// estimate exceeds the memory limit.  Named points of the interrupt checks:
// "model built", "engine ended", "far field <k> computed".
RunResult runFullWave(const HornSetup& setup, const RunOptions& options);

// The far field on a cut through the axis at plane phi (one of cutPhi) and
// signed theta (-180 to 180 degrees; negative theta is the plane phi + 180),
// as the co- and cross-polar parts are taken from it: E_theta and E_phi of
// the plane's own unit vectors.
std::pair<Complex, Complex> cutField(const FrequencyResult& result, double phi, double theta);

}  // namespace horn::fdtd
