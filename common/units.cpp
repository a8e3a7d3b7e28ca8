/*
 * Holds the table of length units and the questions that choose a unit and a design frequency.
 * lengthUnit checks each index from outside before the table is used, and rejectAnswer turns a bad
 * value into a RunError. Factors and wavelengths are rounded to single precision.
 */
#include "units.hpp"

#include <cmath>

#include "prompted_input.hpp"

namespace horn {

namespace {

// The order must match LengthUnitCode: the unit with code n stands at n - 1.
const LengthUnit kUnits[5] = {
    {sp(0.0254), " in"}, {sp(0.3048), " ft"}, {sp(0.001), " mm"}, {sp(0.01), " cm"}, {sp(1.0), " m "},
};

}  // namespace

void rejectAnswer(std::string_view what, std::string_view value, std::string_view reason) {
    throw RunError(std::string(what) + " " + std::string(value) + " " + std::string(reason));
}

const LengthUnit& lengthUnit(int index) {
    if (index < 1 || index > 5)
        rejectAnswer("length units answer", std::to_string(index), "is not one of 1 to 5");
    return kUnits[index - 1];
}

std::string_view unitText(int index) { return lengthUnit(index).text; }

LengthUnitCode unitOfSymbol(std::string_view symbol) {
    for (int i = kInch; i <= kMetre; ++i) {
        std::string_view t = kUnits[i - 1].text;
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        if (t == symbol) return static_cast<LengthUnitCode>(i);
    }
    return kNoUnit;
}

// For 10 GHz in millimetres this is 0.2997925 / 10 / 0.001 = 29.97925.
double wavelength(double frequencyGHz, int unitIndex) {
    return sp(kLightSpeed / frequencyGHz / lengthUnit(unitIndex).factor);
}

double wavelengthInches(double frequencyGHz) { return sp(kLightSpeedInches / frequencyGHz); }

LengthUnitCode askLengthUnit(PromptedInput& in) {
    // The units by name as well, in the order of their numbers.
    static constexpr std::string_view kNames[] = {"in", "ft", "mm", "cm", "m"};
    int unit = 0;
    const ValueRef answer[] = {ValueRef(unit, kNames)};
    in.askList(kUnitQuestion, answer);
    // Called only for its range check, which throws for a number outside 1 to 5 before the cast.
    lengthUnit(unit);
    return static_cast<LengthUnitCode>(unit);
}

double askDesignFrequency(PromptedInput& in) {
    double f = 0;
    in.ask(kFrequencyQuestion, f);
    // Written as !(f > 0) so that a NaN is rejected too, which f <= 0 would let through.
    if (!(f > 0) || !std::isfinite(f))
        rejectAnswer("design frequency", plainReal(f) + " GHz", "is not above 0");
    return f;
}

}  // namespace horn
