// The pattern picture of a flaresim run: one self-contained SVG text in the
// style of flareview's horn pictures.
//
// One panel per frequency drawn (every frequency when there are at most
// three, else the lowest, the middle and the highest): the co-polar
// patterns of the E-plane (phi = 0), the 45 degree plane and the H-plane
// and the cross-polar pattern of the 45 degree plane, in dB relative to
// the axis against theta, over a theta range fitted to the beam (a
// multiple of 30 degrees, at least three times the widest half 10 dB
// beamwidth, at most 180); the 3 dB and 10 dB points of each co-polar
// curve are marked and listed with their beamwidths.
//
// Each panel is a group <g class="panel"> with data-frequency and the
// mapping data-scale-x, data-scale-y, data-x0, data-y0 of its plot: a
// point (theta, level in dB) is drawn at x = x0 + scale-x * theta,
// y = y0 - scale-y * level.  Each curve is a polyline of class "pattern"
// with data-cut "e", "45", "h" or "cx45".  When the method gives the
// port's S11 (the figure "s11_db"), a last panel <g class="s11"> draws it
// against frequency, 0 to -50 dB.
#pragma once

#include <string>
#include <vector>

#include "sim_writers.hpp"

namespace horn::sim {

// The lowest level drawn, in dB: lower points are drawn on it.
inline constexpr double kPictureFloorDb = -50;

// The frequencies drawn of `count` (their indices, ascending): the picture
// needs the samples of these fields only (sim_writers.hpp).
std::vector<std::size_t> drawnFrequencies(std::size_t count);

std::vector<std::string> patternPicture(const SimRun& run);

}  // namespace horn::sim
