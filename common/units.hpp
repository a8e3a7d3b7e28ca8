// Length units, the design frequency and the shared constants.
#pragma once

#include <string_view>

#include "constants.hpp"
#include "numform.hpp"
#include "question.hpp"

namespace horn {

class PromptedInput;

// The five length units of the answers and the files, numbered as the
// unit question numbers them; a model read from a file that records no
// unit (a mesh or CHAMP file) holds kNoUnit.
enum LengthUnitCode : int { kNoUnit = 0, kInch = 1, kFoot = 2, kMillimetre = 3, kCentimetre = 4, kMetre = 5 };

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

// The unit whose text, without its blanks, is `symbol` ("in", "mm", ...),
// or kNoUnit when it is none of the five.
LengthUnitCode unitOfSymbol(std::string_view symbol);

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
LengthUnitCode askLengthUnit(PromptedInput& in);

// The design frequency question and one real above 0.
double askDesignFrequency(PromptedInput& in);

// Ends the run with a one-line report "<what> <value> <reason>" when a
// checked answer is out of its range.
[[noreturn]] void rejectAnswer(std::string_view what, std::string_view value, std::string_view reason);

}  // namespace horn
