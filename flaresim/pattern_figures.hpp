// The figures of a far field, whichever method computed it: from the
// samples of the three cuts alone.
//
// Levels are relative to the co-polar field on the axis.  A beamwidth is
// the full width between the first points on either side of the axis
// where the co-polar level falls to -3 dB (-10 dB), interpolated linearly
// in dB between samples.  The peak cross-polar level is the highest
// cross-polar level of the 45 degree cut.  The phase centre of a plane is
// the distance d behind the aperture for which the co-polar phase, fitted
// over the samples from the axis out to the -10 dB points as
// c + k d cos(theta) by least squares, is most nearly constant.  The edge
// taper is the co-polar level at theta = +-edge angle (the mean of the two
// sides, in dB).  A figure the samples do not give (a level never reached,
// too few samples for a fit) is absent.
#pragma once

#include <array>
#include <optional>

#include "far_field.hpp"

namespace horn::sim {

// The lowest level reported: lower levels (a cross-polar field that the
// aperture model makes exactly zero) are given as this.
inline constexpr double kLevelFloorDb = -150;

struct PatternFigures {
    double frequencyGHz = 0;
    double directivityDbi = 0;
    std::array<std::optional<double>, 3> beamwidth3, beamwidth10;  // kCutE, kCut45, kCutH; degrees
    std::optional<double> crossPolar45Db;
    std::optional<double> phaseCentreE, phaseCentreH;  // in the file's unit
    std::array<std::optional<double>, 3> edgeTaperDb;  // when an edge angle is given
};

// `wavelength` in the file's unit, for the phase centres.
PatternFigures patternFigures(const FrequencyField& field, double wavelength,
                              std::optional<double> edgeAngleDeg);

// The co-polar level in dB relative to the axis, at sample i of a cut (the
// floor for a zero field).
double levelDb(const FrequencyField& field, int cut, std::size_t i);
// The cross-polar level in dB relative to the co-polar axis, likewise.
double crossLevelDb(const FrequencyField& field, int cut, std::size_t i);

}  // namespace horn::sim
