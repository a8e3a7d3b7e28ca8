// flaresim --cut FILE.cut: the reflector and Gaussian-beam figures of the
// pattern in any TICRA cut file (ours, another program's, a measurement's),
// read by the cut reader of the formats layer.
//
// Each frequency of the file (its cuts grouped as the reader groups them)
// is one pattern: polar cuts (theta varies at constant phi) of Ludwig-3
// (ICOMP 3) or theta-phi (ICOMP 1) components, all on one theta grid
// through the axis, the spacing and the number of phi cuts as the file has
// them (the phi rule of common/reflector/feed_pattern.hpp).  A cut file
// holds no unit: lengths (focus shift, waist) are in wavelengths.
//
// The run prints a table (one line per frequency: the directivity of the
// pattern, 4 pi |G(0)|^2 / Int |G|^2 dOmega, and the figures the options
// ask for) and writes PREFIX.csv with the same columns.
#pragma once

#include <optional>
#include <string>

#include "cut_file.hpp"
#include "reflector_options.hpp"
#include "run.hpp"

namespace horn::sim {

// The length unit's text of a cut file's figures.
inline constexpr const char* kWavelengthUnit = "wl";

// The pattern of one frequency of a cut file; a RunError naming the file,
// the cut and the reason for a conical cut, components other than
// Ludwig-3 or theta-phi, cuts on different grids, a grid without the axis,
// or (rimDeg given) a cut that stops before the rim.
reflector::FeedPattern cutPattern(const formats::CutFrequency& frequency, const std::string& shownName,
                                  std::optional<double> rimDeg);

// The whole run: `file` read from io.dir, PREFIX.csv written there.
void cutFileRun(Io& io, const std::string& file, const std::string& prefix, const ReflectorOptions& options);

}  // namespace horn::sim
