/*
 * Puts the design questions to the user and checks the answers before they are used. The checks
 * are separate functions where a value can also be tested apart from its question. askConeAperture
 * joins the steps: the aperture and flare angle are either typed in, or come from a design
 * function given a gain and a quadratic factor.
 */
#include "design_input.hpp"

#include <cmath>
#include <string>

#include "horn_limits.hpp"
#include "numform.hpp"
#include "prompted_input.hpp"
#include "run.hpp"
#include "units.hpp"

namespace horn {

namespace {

// A question answered by one real.
double askReal(PromptedInput& in, const Question& q) {
    double value = 0;
    in.ask(q, value);
    return value;
}

}  // namespace

void askInputWaveguide(PromptedInput& in, double& radius, double& length) {
    in.ask(kWaveguideQuestion, radius, length);
    // Written as a negated comparison so that a NaN is refused as well as zero and negative
    // values; the other checks of this form do the same.
    if (!(radius > 0)) rejectAnswer("input waveguide radius", plainReal(radius), "is not above 0");
    requireWaveguideLength(length);
}

void requireWaveguideLength(double length) {
    // Zero is allowed: a horn may have no input waveguide length.
    if (!(length >= 0)) rejectAnswer("input waveguide length", plainReal(length), "is below 0");
}

double askWallThickness(PromptedInput& in) {
    const double t = askReal(in, kWallQuestion);
    requireWallThickness(t);
    return t;
}

void requireWallThickness(double t) {
    if (!(t >= 0))
        rejectAnswer("wall thickness", plainReal(t), "is below 0: the outer skin would lie inside the bore");
}

// ra is in wavelengths and serves only the message; Ra and r0 are compared, so they must be in the
// same unit. Equal radii are refused too.
void requireApertureOutsideWaveguide(double ra, double Ra, double r0) {
    if (!(Ra > r0))
        rejectAnswer(
            "aperture radius", plainReal(ra) + " wavelengths (" + plainReal(Ra) + ")",
            "is not larger than the input waveguide radius " + plainReal(r0) + ": the horn would fold back");
}

// Only warns, so the run goes on with the design as it is.
void warnBeyondUniformGain(PromptedInput& in, double G, double ra) {
    const double uniform = uniformCircularGainDb(ra);
    if (G > uniform)
        in.warn("a gain of " + plainReal(G) + " dB is more than an aperture radius of " + plainReal(ra) +
                " wavelengths can give even uniformly lit (" + decibelText(uniform) + ")");
}

DesignInput askDesignInput(PromptedInput& in) {
    int kind = 0;
    in.ask(kDesignInputQuestion, kind);
    // Checked before the cast, so that the enum never holds a value without a meaning.
    if (kind != 1 && kind != 2)
        rejectAnswer("design input", std::to_string(kind), "is not 1 (aperture) or 2 (gain)");
    return static_cast<DesignInput>(kind);
}

double askApertureRadius(PromptedInput& in) { return askReal(in, kApertureQuestion); }

double askDesignGain(PromptedInput& in) { return askReal(in, kGainQuestion); }

double askFlareAngle(PromptedInput& in) { return askReal(in, kFlareAngleQuestion); }

void requireConeFlareAngle(double thetaDeg) {
    if (!(thetaDeg > 0 && thetaDeg < 90))
        rejectAnswer("horn bell flare angle", plainReal(thetaDeg) + " degrees",
                     "is not between 0 and 90 degrees");
}

double askQuadraticFactor(PromptedInput& in) {
    const double S = askReal(in, kSQuestion);
    if (!(S > 0)) rejectAnswer("quadratic factor S", plainReal(S), "is not above 0");
    return S;
}

// The radius is written before it is checked, so the user sees the figure that ended the run. The
// finite test must come first: a NaN compares false with the 0.4 limit and would pass it. A radius
// of exactly 0.4 in single precision is refused.
void reportDesignedAperture(PromptedInput& in, double ra, double G) {
    in.writeLine(" Aperture radius (wavelengths) = " + formF(ra, 7, 4));
    if (!std::isfinite(ra)) rejectGainWithoutFiniteAperture(G);
    if (ra <= sp(0.4))
        throw RunStop("the aperture radius designed for a gain of " + plainReal(G) + " dB is " +
                      plainReal(ra) + " wavelengths, not above the 0.4 wavelength the design needs");
}

void rejectGainWithoutFiniteAperture(double G) {
    rejectAnswer("design frequency gain", plainReal(G) + " dB", "gives no finite aperture radius");
}

// Reports a radius of zero in the same format as a designed one, then always throws.
void stopWithoutAperture(PromptedInput& in, const std::string& reason) {
    in.writeLine(" Aperture radius (wavelengths) = " + formF(0.0, 7, 4));
    throw RunStop(reason);
}

// Typed values return early, with only the flare angle checked here. A gain design can fail in two
// ways: no aperture at all, or an aperture for which no cone exists. noneWhen may be empty; it is
// called only to explain the first failure.
ConeAperture askConeAperture(PromptedInput& in, const GainConeDesign& design,
                             const std::function<std::string()>& noneWhen) {
    ConeAperture d;
    if (askDesignInput(in) == DesignInput::Aperture) {
        d.ra = askApertureRadius(in);
        d.theta = askFlareAngle(in);
        requireConeFlareAngle(d.theta);
        return d;
    }
    const double G = askDesignGain(in);
    const double S = askQuadraticFactor(in);
    const std::optional<DesignedCone> cone = design(G, S);
    if (!cone)
        stopWithoutAperture(in, "the gain design gives no aperture for a gain of " + plainReal(G) +
                                    " dB with the quadratic factor S " + plainReal(S) +
                                    (noneWhen ? " (none for " + noneWhen() + ")" : ""));
    // Comes before the cone test, so the radius that the refusal speaks of is already on the
    // screen. For example, S = 0.6 with a radius of 1 wavelength gives 2 S / radius = 1.2, above
    // 1.
    reportDesignedAperture(in, cone->aperture.ra, G);
    if (!cone->exists)
        rejectAnswer("quadratic factor S", plainReal(S),
                     "gives no cone for this aperture (2 S / aperture radius above 1)");
    warnBeyondUniformGain(in, G, cone->aperture.ra);
    return cone->aperture;
}

}  // namespace horn
