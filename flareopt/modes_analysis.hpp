// The analysis of a candidate horn by mode matching (the modes method of
// common/analysis), at the band's frequencies, on threads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "objective.hpp"

namespace horn::opt {

// The modes in the widest section of a candidate's analysis by default:
// the search runs thousands of analyses (see man flareopt).
inline constexpr int kSearchModes = 40;

// A candidate is analysed as the horn of `file` in `folder` would be, with
// `modes` modes in its widest section.  A candidate the method refuses (a
// wall it cannot take) is a RunError, which the evaluation counts as a
// horn that cannot be built.
// Why the mode-matching method does not take the horn at these
// frequencies (modesNotBuilt: "it does not build the coaxial grooves of an
// axially corrugated horn"), or none.
std::optional<std::string> modesRefusal(const HornModel& horn, const std::string& file,
                                        const std::filesystem::path& folder,
                                        const std::vector<double>& frequenciesGHz);

Analysis modesAnalysis(const std::string& file, const std::filesystem::path& folder, int threads, int modes);

}  // namespace horn::opt
