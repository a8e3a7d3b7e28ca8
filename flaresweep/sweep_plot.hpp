// The picture of one design figure against one swept value: a line chart
// as one self-contained SVG text, in the style of flareview's pictures
// (header of three label lines, the same fonts and colours), with axes,
// round ticks, the figure's unit on the vertical axis, one line a
// combination of the other swept values and a legend naming them.  A run
// that gave no value leaves a gap in its line.
//
// Each line is a group <g class="series" data-name="..."> holding its
// <polyline class="line"> pieces and a <circle class="point"> per value,
// with data-x and data-y giving the plotted values.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace horn::sweep {

struct PlotSeries {
    std::string name;                                              // "gain=20, S=0.26"; empty for one line
    std::vector<std::pair<double, std::optional<double>>> points;  // x, y, in the order of x
};

struct PlotSpec {
    std::string title;   // the figure, "Aperture width"
    std::string about;   // the sweep, "boxflare, boxflare-gain.rpl: 5 runs"
    std::string xLabel;  // "frequency"
    std::string xNote;   // under it: the question, "Enter design frequency (GHz)"
    std::string yLabel;  // "aperture_width [mm]"
    std::vector<PlotSeries> series;
};

// The lines of the SVG file (without line ends).
std::vector<std::string> drawPlot(const PlotSpec& spec);

}  // namespace horn::sweep
