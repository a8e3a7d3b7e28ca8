// The mode-matching method: the inner wall of a circular horn from its port
// plane to its aperture as a cascade of uniform circular waveguide sections
// (common/modes), the modes leaving the aperture radiating as a Huygens
// source.  Besides the far field it gives, per frequency, the return loss
// of the exciting mode and the aperture's mode content.
//
// Geometry: the profile's inner wall, from the port plane (mom_horn) to the
// aperture node; walls along the axis are exact sections, steps exact
// steps, sloped walls staircases of sections no longer than the section
// length (default a fortieth of the shortest wavelength).  Corrugations are
// stepped radii as they stand.  A wall that runs back along the axis by
// more than a section length (the coaxial grooves of an axially corrugated
// horn, slant slots leaning over the wall) is cut into slices of a disc and
// coaxial annuli instead (common/modes/regions.hpp), the boundaries of
// each slice moving by no more than the section length.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cascade.hpp"
#include "frequency_field.hpp"
#include "horn_setup.hpp"

namespace horn::sim {

// The modes in the widest section by default: directivity and S11 move by
// less than 0.01 dB and 0.1 dB when it grows by half on every example.
inline constexpr int kDefaultModes = 90;
inline constexpr int kMostModes = 400;
// The most sections a horn may have.
inline constexpr int kMostSections = 20000;
// The default section length, in shortest wavelengths.
inline constexpr double kDefaultSectionsPerWavelength = 40;

// The settings of the method.
struct ModesOptions {
    int modes = 0;             // the modes in the widest section (0: kDefaultModes)
    double sectionLength = 0;  // the longest section of a sloped wall (0: the default)
    int threads = 0;           // the frequencies at once (0: four, or fewer cores)
};

// Why the method does not build a horn it is given (the pyramidal horn, a
// port mode of another azimuthal order than 1), or none: whether a run
// without --method takes it.  The section length (the option's, 0 for the
// default) does not enter today.
std::optional<std::string> modesNotBuilt(const HornSetup& setup, double sectionLength);

std::vector<FrequencyField> modesMethod(const HornSetup& setup, const Sampling& sampling,
                                        const ModesOptions& options);

// The method's staircase of a horn and the fields of one frequency from a
// solution of its cascade, for the optimiser's derivatives
// (common/modes/sensitivity.hpp): the sections (empty when the wall is cut
// into slices instead), the modes of the widest section and the exciting
// mode.  The refusals are the method's.
struct ModesStaircase {
    std::vector<modes::Section> sections;
    int modes = kDefaultModes;
    modes::Excitation excitation;
    bool corrugated = false;
};
ModesStaircase modesStaircase(const HornSetup& setup, const ModesOptions& options);
FrequencyField modesField(const HornSetup& setup, const ModesStaircase& staircase,
                          const modes::Response& response, const Sampling& sampling, double frequencyGHz);

}  // namespace horn::sim
