// flaresim's reflector figures: the options --reflector, --focus-shift,
// --copolar and --gaussian read, and at every frequency the feed's far
// field handed to the reflector numerics (common/reflector), the figures
// added to the frequency's further figures (table, CSV) and the dish with
// the best focus over the band in words for the headings.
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

// The sampled field of one frequency as the reflector numerics take it:
// the planes of --phi-cuts when the run has them, else phi = 0, 45, 90.
reflector::FeedPattern feedPattern(const FrequencyField& field, double wavelength);

// The figures of a run, a frequency at a time.
class ReflectorFigures {
public:
    // `source` names the pattern's file in a report, `unit` is the length
    // unit's text.
    ReflectorFigures(const ReflectorOptions& options, std::string source, std::string unit);

    // Does any option ask for figures (else the feed pattern need not be
    // built)?
    bool asked() const { return options_.dish || options_.gaussian; }
    // Adds the figures of one frequency to `extra` (the same names in the
    // same order at every frequency); a pattern the numerics cannot take
    // is a RunError naming the source and the frequency.
    void add(const reflector::FeedPattern& pattern, double frequencyGHz, std::vector<ExtraFigure>& extra);
    // The words for the headings ("" when no option asks for figures),
    // with the best focus over the frequencies added so far.
    std::string words() const;

private:
    ReflectorOptions options_;
    std::string source_, unit_;
    std::vector<reflector::PhaseProfile> band_;
};

}  // namespace horn::sim
