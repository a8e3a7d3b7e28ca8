// The far field an analysis hands on: at every frequency, the far field
// on the three cuts phi = 0, 45 and 90 degrees (and on the planes of
// Sampling::phiDeg when it names any), theta from -180 to 180 degrees in
// equal steps, as the co- and cross-polar components of Ludwig's third
// definition with the reference polarisation along x (the E-plane of every
// horn is phi = 0), plus the directivity and any further figures.
//
// Field convention: time factor exp(-i omega t), the far-field factor
// exp(ikr)/r left out, phase referred to the centre of the aperture (the
// origin of coor_sys_horn), and the amplitude scaled so that |co|^2 +
// |cx|^2 is the directivity in that direction (20 log10 |co| is in dBi).
#pragma once

#include <array>
#include <complex>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace horn::sim {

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

}  // namespace horn::sim
