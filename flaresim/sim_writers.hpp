// The outputs of a flaresim run, whichever method computed the far field:
// each writer only formats the run's figures and samples.
//
//   console table  one line per frequency: directivity, beamwidths, peak
//                  cross-polar level, phase centres, edge tapers, then the
//                  method's further figures (FrequencyField::extra);
//   cut file       TICRA's cut format (common/formats/cut_file.hpp): per
//                  frequency the cuts phi = 0, 45 and 90 (or those of
//                  Sampling::phiDeg when it names any), each ICOMP 3
//                  (linear co- and cross-polar components, Ludwig's third
//                  definition), ICUT 1 (theta varies at constant phi),
//                  NCOMP 2;
//   CSV file       a heading line and one line per frequency, the figures
//                  of the table (an absent figure is an empty field);
//   SVG picture    pattern_picture.hpp.
// Every file is a list of lines without line ends (an OutputFile ends each
// with CR LF).  The cut file and the CSV file are written a frequency at a
// time, as each is computed; the table and the CSV file need only the
// figures and the method's further figures of a frequency, the picture the
// samples of the frequencies it draws (pattern_picture.hpp), so that the
// samples of every other frequency can be dropped once written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "far_field.hpp"
#include "pattern_figures.hpp"

namespace horn::sim {

// What a run computed and how.
struct SimRun {
    const HornSetup& setup;
    std::string methodName;   // "aperture", ...
    std::string methodAbout;  // a few words on the method, for the headings
    Sampling sampling;
    std::optional<double> edgeAngleDeg;
    const std::vector<FrequencyField>& fields;
    const std::vector<PatternFigures>& figures;
};

// The console table, lines ending in LF.
std::string consoleTable(const SimRun& run);
// The cuts of frequency i, the cut file's text (CR LF line ends).
std::string cutFileText(const SimRun& run, std::size_t i);
// The CSV file's heading (the columns of the first frequency's field) and
// its line of frequency i.
std::string csvHeading(const SimRun& run);
std::string csvLine(const SimRun& run, std::size_t i);

// Drops a field's samples once its cuts are written, keeping its frequency,
// directivity and further figures.
void dropSamples(FrequencyField& field);

// The aperture of the horn in words, with the file's unit ("aperture radius
// 55.442 mm, flare half-angle 12.49 deg").
std::string apertureText(const HornSetup& setup);

}  // namespace horn::sim
