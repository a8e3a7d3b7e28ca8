// The design input question of the circular horn tools: the aperture
// radius in wavelengths or a gain in dB, and the question for each.
#pragma once

namespace horn {

class PromptedInput;

enum class DesignInput { Aperture = 1, Gain = 2 };

// " Enter input: 1 aperture (wavelengths), 2 Gain dB " and one whole
// number; any answer but 1 or 2 ends the run with a report.
DesignInput askDesignInput(PromptedInput& in);

// " Enter aperture radius (wavelengths) " and one real.
double askApertureRadius(PromptedInput& in);

// " Enter design frequency gain (dB) " and one real.
double askDesignGain(PromptedInput& in);

}  // namespace horn
