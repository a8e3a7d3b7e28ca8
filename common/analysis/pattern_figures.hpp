// The figures of a far field, whichever method computed it: from the
// samples of the three cuts alone.
//
// Levels are relative to the co-polar field on the axis.  A beamwidth is
// the full width between the first points on either side of the axis
// where the co-polar level falls to -3 dB (-10 dB), interpolated linearly
// in dB between samples.  The peak cross-polar level is the highest
// cross-polar level of the 45 degree cut; a field without any cross-polar
// part (the aperture models of the corrugated and pyramidal horns) has none.
// The phase centre of a plane is the distance d behind the aperture for
// which the co-polar phase, fitted as c + k d cos(theta) by least squares
// over the beam from the axis to the -10 dB point (interpolated), as an
// integral weighted by the power, is most nearly constant; between samples
// the phase is interpolated linearly in cos(theta), the level in dB, so the
// figure hardly depends on the step.  The axis phase centre is the centre of
// curvature of the phase front on the axis (the limit of that fit as the
// beam narrows: Muehldorf's phase centre).  The edge taper is the co-polar
// level at theta = +-edge angle (the mean of the two sides, in dB).  A
// figure the samples do not give (a level never reached, too few samples)
// is absent.
#pragma once

#include <array>
#include <optional>

#include "frequency_field.hpp"

namespace horn::sim {

// The lowest level a pattern is drawn to (a zero field is at this level).
inline constexpr double kLevelFloorDb = -150;

struct PatternFigures {
    double frequencyGHz = 0;
    double directivityDbi = 0;
    std::array<std::optional<double>, 3> beamwidth3, beamwidth10;  // kCutE, kCut45, kCutH; degrees
    std::optional<double> crossPolar45Db;                          // absent: no cross-polar field at all
    std::optional<double> phaseCentreE, phaseCentreH;              // in the file's unit
    std::optional<double> axisPhaseCentreE, axisPhaseCentreH;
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

// The peak cross-polar level of the 45 degree cut within the main beam:
// from the axis out to the co-polar's first null on each side (the first
// sample below -3 dB beyond which the level rises again), and no further
// than 90 degrees; absent when the field has no cross-polar part.
std::optional<double> mainBeamCrossPolar45Db(const FrequencyField& field);

}  // namespace horn::sim
