// The design input question of the circular horn tools: the aperture
// radius in wavelengths or a gain in dB, and the question for each.
#pragma once

namespace horn {

class PromptedInput;

// " Enter input waveguide radius, length ": the circular input waveguide.
void askInputWaveguide(PromptedInput& in, double& radius, double& length);

// " Enter wall thickness " and one real.
double askWallThickness(PromptedInput& in);

enum class DesignInput { Aperture = 1, Gain = 2 };

// " Enter input: 1 aperture (wavelengths), 2 Gain dB " and one whole
// number; any answer but 1 or 2 ends the run with a report.
DesignInput askDesignInput(PromptedInput& in);

// " Enter aperture radius (wavelengths) " and one real.
double askApertureRadius(PromptedInput& in);

// " Enter design frequency gain (dB) " and one real.
double askDesignGain(PromptedInput& in);

// " Enter horn bell flare angle " and one real, in degrees.
double askFlareAngle(PromptedInput& in);

// A cone opens only for a flare angle strictly between 0 and 90 degrees;
// any other angle ends the run with a report.
void requireConeFlareAngle(double thetaDeg);

// " Enter quadratic factor S " and one real; S at or below 0 (no phase
// error, or a negative one) ends the run with a report.
double askQuadraticFactor(PromptedInput& in);

// The aperture radius that a gain design gives, in wavelengths:
// " Aperture radius (wavelengths) = " and F7.4.  At 0.4 wavelength or less
// the design cannot proceed: the run stops.
void reportDesignedAperture(PromptedInput& in, double ra);

// A gain design whose aperture and slant length give no cone
// (2 S / aperture radius above 1) ends the run with a report.
[[noreturn]] void rejectNoCone(double S);

}  // namespace horn
