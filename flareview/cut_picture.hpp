// The picture of a cut file: one self-contained SVG text in the style of
// the horn pictures.
//
// One panel per frequency of the file (cut_file.hpp groups its cuts): the
// two components of every cut in dB (20 log10 |E|, the file's own scale)
// against the cut's varying angle, theta for polar cuts, phi for conical
// ones; one colour per cut, the first component solid, the second dashed.
// The components are drawn as the file holds them (Ludwig-3 co and cx,
// RHCP and LHCP, major and minor, the ratios), except E_theta and E_phi,
// which are drawn as Ludwig-3 co and cx with the reference polarisation
// along x: co = E_theta cos(phi) - E_phi sin(phi), cx = E_theta sin(phi) +
// E_phi cos(phi).  Every panel shows the same 60 dB, from the round 10 dB
// above the file's highest level down; lower points are drawn on the
// bottom line.  A cut of more than 1441 samples is drawn on every n-th
// (at most 1440 steps) and its last one.
//
// Each panel is a group <g class="panel"> (with data-frequency in GHz when
// the file names it) with the mapping data-scale-x, data-scale-y, data-x0
// and data-y0 of its plot: a point (angle, level in dB) is drawn at x = x0
// + scale-x * angle, y = y0 - scale-y * level.  Each curve is a polyline of
// class "pattern" with data-constant (the cut's constant angle) and
// data-component ("co", "cx", "RHCP", ...).
#pragma once

#include <string>
#include <vector>

#include "cut_file.hpp"

namespace horn::view {

// The lowest level drawn, in dB below the top of the scale.
inline constexpr double kCutPictureRangeDb = 60;

// The lines of the SVG file (without line ends) of the cut file `name`.
// A frequency that mixes polar and conical cuts, or angles beyond
// +-3600 degrees, ends the run with a RunError naming the file.
std::vector<std::string> drawCutFile(const formats::CutFile& file, const std::string& name);

}  // namespace horn::view
