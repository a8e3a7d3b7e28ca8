// The design questions of the circular horn tools: the input waveguide,
// the wall, the aperture radius in wavelengths or a gain in dB, the flare
// angle and the quadratic phase factor, and the design step of the conical
// and corrugated horns built on them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "question.hpp"

namespace horn {

class PromptedInput;

inline constexpr Question kWaveguideQuestion{"waveguide", " Enter input waveguide radius, length ",
                                             "the input waveguide radius and length", kLengthAnswer};
inline constexpr Question kWallQuestion{"wall", " Enter wall thickness ", "the wall thickness",
                                        kLengthAnswer};
inline constexpr Question kDesignInputQuestion{
    "design_input", " Enter input: 1 aperture (wavelengths), 2 Gain dB ", "the design input"};
inline constexpr Question kApertureQuestion{"aperture", " Enter aperture radius (wavelengths) ",
                                            "the aperture radius", "wavelengths"};
inline constexpr Question kGainQuestion{"gain", " Enter design frequency gain (dB) ", "the design gain",
                                        "dB"};
inline constexpr Question kFlareAngleQuestion{"flare_angle", " Enter horn bell flare angle ",
                                              "the flare angle", "degrees"};
inline constexpr Question kSQuestion{"S", " Enter quadratic factor S ", "the quadratic factor S"};

// The circular input waveguide: radius (above 0) and length (not below 0).
void askInputWaveguide(PromptedInput& in, double& radius, double& length);
void requireWaveguideLength(double length);

// The wall thickness, one real, not below 0 (a wall of 0 lies on the inner
// surface).
double askWallThickness(PromptedInput& in);
void requireWallThickness(double t);

// The aperture (ra wavelengths, Ra in the length unit) must be larger than
// the input waveguide radius r0, else the horn folds back.
void requireApertureOutsideWaveguide(double ra, double Ra, double r0);

// A gain design that asks G dB of an aperture of radius ra wavelengths
// that gives less even uniformly lit is warned about.
void warnBeyondUniformGain(PromptedInput& in, double G, double ra);

enum class DesignInput { Aperture = 1, Gain = 2 };

// The design input kind, one whole number; any answer but 1 or 2 ends the
// run with a report.
DesignInput askDesignInput(PromptedInput& in);

// The aperture radius in wavelengths, one real.
double askApertureRadius(PromptedInput& in);

// The gain in dB, one real.
double askDesignGain(PromptedInput& in);

// The flare angle in degrees, one real.
double askFlareAngle(PromptedInput& in);

// A cone opens only for a flare angle strictly between 0 and 90 degrees;
// any other angle ends the run with a report.
void requireConeFlareAngle(double thetaDeg);

// The quadratic phase factor S, one real; S at or below 0 (no phase error,
// or a negative one) ends the run with a report.
double askQuadraticFactor(PromptedInput& in);

// The aperture radius that a gain design for G dB gives, in wavelengths:
// " Aperture radius (wavelengths) = " and F7.4.  A radius that is not a
// finite number (the design's tables or formulas carried far beyond their
// range overflow) refuses the gain (rejectGainWithoutFiniteAperture); at
// 0.4 wavelength or less the design cannot proceed: the run stops, saying
// so with both values.
void reportDesignedAperture(PromptedInput& in, double ra, double G);

// Ends the run with the report that a gain of G dB "gives no finite
// aperture radius".
[[noreturn]] void rejectGainWithoutFiniteAperture(double G);

// A gain design that gives no aperture at all: the aperture line shows
// 0.0000 and the run stops with `reason`.
[[noreturn]] void stopWithoutAperture(PromptedInput& in, const std::string& reason);

// The aperture of a cone: radius in wavelengths and flare angle in degrees.
struct ConeAperture {
    double ra = 0;
    double theta = 0;
};

// What a gain design gives: the aperture, and whether a cone has it (the
// sine of its flare angle, 2 S / ra, is at most 1).
struct DesignedCone {
    ConeAperture aperture;
    bool exists = true;
};

// The design step of the conical and corrugated horns: the input kind,
// then the aperture radius and flare angle typed, or the gain and S and the
// cone `design` gives for them (none: no aperture for this S), reported
// with its aperture line.  A designed aperture of 0.4 wavelength or less
// stops the run, and so does a design that gives none (`noneWhen` says
// when that is, "S above 0.8", made only for that report); a design with no
// cone ends it with a report.
using GainConeDesign = std::function<std::optional<DesignedCone>(double G, double S)>;
ConeAperture askConeAperture(PromptedInput& in, const GainConeDesign& design,
                             const std::function<std::string()>& noneWhen = {});

}  // namespace horn
