// What an analysis method hands on: at every frequency of the set-up, the
// far field on the three cuts phi = 0, 45 and 90 degrees (and on the planes
// of Sampling::phiDeg when it names any), theta from -180 to 180 degrees in
// equal steps, as the co- and cross-polar components of
// Ludwig's third definition with the reference polarisation along x (the
// E-plane of every horn is phi = 0), plus the directivity and any further
// figures of the method.
//
// Field convention: time factor exp(-i omega t), the far-field factor
// exp(ikr)/r left out, phase referred to the centre of the aperture (the
// origin of coor_sys_horn), and the amplitude scaled so that |co|^2 +
// |cx|^2 is the directivity in that direction (20 log10 |co| is in dBi).
//
// A method is a function from the horn set-up and the sampling to these
// samples; flaresim's figures and writers take nothing else from it.
#pragma once

#include <array>
#include <complex>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "horn_setup.hpp"

namespace horn::sim {

class StopSignals;

// The three cuts of the figures: E-plane, 45 degree plane, H-plane.
inline constexpr std::array<double, 3> kCutPhiDeg = {0.0, 45.0, 90.0};
enum CutIndex { kCutE = 0, kCut45 = 1, kCutH = 2 };

struct Cut {
    double phiDeg = 0;
    std::vector<std::complex<double>> co, cx;  // one per theta
};

// A further figure of a method, one value per frequency (a gain from the
// port power, an S11): its column heading and its value.
struct ExtraFigure {
    ExtraFigure() = default;
    ExtraFigure(std::string name, double value, std::string heading = {})
        : name(std::move(name)), value(value), heading(std::move(heading)) {}

    std::string name;  // e.g. "gain_dbi"; the CSV column and the table heading
    double value = 0;
    std::string heading;  // a shorter table heading than the name ("": the name)
};

struct FrequencyField {
    double frequencyGHz = 0;
    double directivity = 0;          // on the axis, as a power ratio
    std::vector<double> thetaDeg;    // -180 ... 180
    std::array<Cut, 3> cuts;         // kCutE, kCut45, kCutH
    std::vector<Cut> phiCuts;        // on Sampling::phiDeg, when it names any
    std::vector<ExtraFigure> extra;  // the same names, in the same order, at every frequency

    // The sample of theta = 0, the middle one.
    std::size_t axis() const { return thetaDeg.size() / 2; }
};

// How the far field is sampled.
struct Sampling {
    Sampling() = default;
    explicit Sampling(double step) : thetaStepDeg(step) {}

    double thetaStepDeg = 1;  // 180 is a whole multiple of it
    // The planes of the cut file, when not the three cuts (--phi-cuts):
    // phi in degrees, from 0 up and below 180.
    std::vector<double> phiDeg;
    // theta from -180 to 180 in steps of thetaStepDeg.
    std::vector<double> thetas() const;
};

// The further cuts of a field (FrequencyField::phiCuts) on the planes of
// the sampling: a plane of the three cuts copied from it, any other filled
// by `fill` (its co and cx at every theta of the field).
void addPhiCuts(FrequencyField& field, const Sampling& sampling,
                const std::function<void(double phiDeg, Cut& cut)>& fill);

// cos and sin of an angle in degrees, exact at the multiples of 90.
std::pair<double, double> cosSinDeg(double deg);

// The settings of the methods that take any (the full-wave and the
// mode-matching methods).
struct MethodOptions {
    int cellsPerWavelength = 30;  // fdtd: the mesh at the highest frequency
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
