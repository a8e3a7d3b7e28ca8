// Length units, the design frequency and the shared constants.
#pragma once

#include <string_view>

#include "numform.hpp"
#include "question.hpp"

namespace horn {

class PromptedInput;

// Shared constants, single precision.
inline const double kPi = sp(3.1415927);
inline const double kDegToRad = sp(kPi / 180.0);
inline const double kLightSpeed = sp(0.2997925);       // metres per nanosecond
inline const double kLightSpeedInches = sp(11.80285);  // inches per nanosecond

// The five length units: factor to metres and the three-character unit text
// written after lengths in every output.
struct LengthUnit {
    double factor;
    std::string_view text;
};

// The unit of an answer from 1 to 5; any other index ends the run with an
// error report.
const LengthUnit& lengthUnit(int index);
std::string_view unitText(int index);

// Free-space wavelength in the chosen unit: 0.2997925 / f / factor.
double wavelength(double frequencyGHz, int unitIndex);

// Wavelength in inches, for the design routines that compute in inches.
double wavelengthInches(double frequencyGHz);

inline constexpr Question kUnitQuestion{"unit",
                                        " Enter length units: 1 in., 2 ft., 3 mm, 4 cm, 5 m ",
                                        "the length unit",
                                        {},
                                        "enter 1 to 5, or in, ft, mm, cm or m"};
inline constexpr Question kFrequencyQuestion{"frequency", " Enter design frequency (GHz) ",
                                             "the design frequency", "GHz"};

// The unit question and one whole number from 1 to 5, or the unit's name
// (in, ft, mm, cm, m) for its number.
int askLengthUnit(PromptedInput& in);

// The design frequency question and one real above 0.
double askDesignFrequency(PromptedInput& in);

// Ends the run with a one-line report "<what> <value> <reason>" when a
// checked answer is out of its range.
[[noreturn]] void rejectAnswer(std::string_view what, std::string_view value, std::string_view reason);

}  // namespace horn
