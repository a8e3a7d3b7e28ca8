// The band plot of a flaresim run (--band, PREFIX-band.svg): the figures
// of every frequency against frequency, one panel each, in the style of
// the pattern picture:
//   directivity (dBi); the 3 dB (solid) and 10 dB (dashed) beamwidths of
//   the E, 45 degree and H cuts (deg); the peak cross-polar level of the
//   45 degree cut (dB); the E- and H-plane phase centres (and the best
//   focus shift of --reflector) in the file's unit; the edge tapers (and
//   the edge illumination) in dB, when an edge angle is given; the
//   aperture efficiency and its sub-efficiencies with --reflector.
// A panel whose figures no frequency gives is left out.
//
// Each panel is a group <g class="band-panel"> with data-figure and the
// mapping data-scale-x, data-scale-y, data-x0, data-y0 of its plot: a
// point (f in GHz, value) is drawn at x = x0 + scale-x * f,
// y = y0 - scale-y * value.  Each series is a polyline of class "band"
// with data-series (the CSV column name), a circle of class "band-point"
// at every frequency that has the figure.
#pragma once

#include <string>
#include <vector>

#include "sim_writers.hpp"

namespace horn::sim {

std::vector<std::string> bandPlot(const SimRun& run);

}  // namespace horn::sim
