// flaresim's reflector figures: the options --reflector, --focus-shift,
// --copolar and --gaussian read, and at every frequency the feed's far
// field handed to the reflector numerics (common/reflector), the figures
// added to the frequency's further figures (table, CSV) and the dish in
// words for the headings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "efficiency.hpp"
#include "far_field.hpp"
#include "gaussian_beam.hpp"

namespace horn::sim {

struct ReflectorOptions {
    std::optional<reflector::Paraboloid> dish;
    std::optional<double> focusShift;  // the pattern's length unit
    std::optional<reflector::CoPolar> copolar;
    bool gaussian = false;
};

// The option values, or a usage error naming the option, the value and the
// reason.
reflector::Paraboloid reflectorValue(const std::string& text);
reflector::CoPolar copolarValue(const std::string& text);
double focusShiftValue(const std::string& text);
// --focus-shift and --copolar without --reflector, --reflector with
// --edge-angle: a usage error.
void checkReflectorOptions(const ReflectorOptions& options, bool edgeAngleGiven);

// The angle about the feed axis where the rim lies, degrees, when a dish is given.
std::optional<double> rimHalfAngleDeg(const ReflectorOptions& options);

// The sampled field of one frequency as the reflector numerics take it.
reflector::FeedPattern feedPattern(const FrequencyField& field, double wavelength);

// Adds the reflector and Gaussian figures to every field's further
// figures (`unit` the length unit's text, `patterns[i]` the feed pattern
// of fields[i]) and returns the words for the headings ("" when no option
// asks for them).  A pattern the numerics cannot take is a RunError
// naming `source` and the frequency.
std::string addReflectorFigures(const ReflectorOptions& options, const std::string& source,
                                const std::string& unit, const std::vector<reflector::FeedPattern>& patterns,
                                std::vector<std::vector<ExtraFigure>>& extra);

}  // namespace horn::sim
