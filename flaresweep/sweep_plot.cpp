/*
 * Draws the series of a sweep as an SVG line plot and returns the picture's lines. drawPlot first
 * scans the points for their extent, and makeAxis widens that to round limits and a tick step. Two
 * small lambdas then map data to pixels for everything that follows. Elements are added from back
 * to front: grid and ticks, frame and labels, then each series with its markers and legend row.
 * The picture has to be begun before anything is added and ended before its lines are taken.
 */
#include "sweep_plot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "svg_writer.hpp"
#include "sweep_table.hpp"

namespace horn::sweep {

namespace {

using svg::px;

// The plotting area and the space around it, in pixels.
constexpr double kPlotWidth = 760;
constexpr double kPlotHeight = 440;
constexpr double kHeader = 92;    // the three label lines
constexpr double kLeftAxis = 96;  // the tick labels and the axis name
constexpr double kBottomAxis = 72;
constexpr double kLegendWidth = 240;
// Used both for the picture's height and for placing the rows, so the two stay in step.
constexpr double kLegendRow = 20;
constexpr double kTopGap = 24;

const char* const kPalette[] = {
    svg::kApertureColour, svg::kPortColour, svg::kNodeColour, "#2e8b57", "#7d3c98",
    svg::kEdge,           "#b7950b",        "#17a2b8"};
// Each non-empty text opens with a blank because it is pasted directly behind another attribute.
const char* const kDashes[] = {"", " stroke-dasharray=\"8 4\"", " stroke-dasharray=\"2 3\""};
constexpr std::size_t kColours = sizeof kPalette / sizeof kPalette[0];

// The defaults form a valid axis. at() divides by hi - lo, so the two must differ, which makeAxis
// ensures for its results.
struct Axis {
    double lo = 0, hi = 1, step = 1;
    int decimals = 0;
    double at(double v, double from, double length) const { return from + (v - lo) / (hi - lo) * length; }
};

// Round ticks, about five of them, covering [lo, hi].
Axis makeAxis(double lo, double hi) {
    // A single value has no span, so it is padded to sit mid-axis: 10 becomes 9 to 11, and 0
    // becomes -1 to 1. Without this the logarithm below would be taken of zero.
    if (!(lo < hi)) {
        const double pad = lo == 0 ? 1 : 0.1 * std::abs(lo);
        lo -= pad;
        hi += pad;
    }
    const double raw = (hi - lo) / 5;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * p;
    for (double m : {1.0, 2.0, 5.0})
        if (m * p >= raw * (1 - 1e-9)) {
            step = m * p;
            break;
        }
    Axis a;
    a.step = step;
    // The small nudges keep a limit that already lies on a tick from gaining an extra step through
    // rounding. 0.3 / 0.1 comes out just below 3 in doubles, and a bare floor would start the axis
    // at 0.2.
    a.lo = std::floor(lo / step + 1e-9) * step;
    a.hi = std::ceil(hi / step - 1e-9) * step;
    if (!(a.lo < a.hi)) a.hi = a.lo + step;
    // As many decimals as the step's leading digit needs: a step of 0.05 gives 2, and steps of 1
    // or more give 0.
    a.decimals = std::clamp(-static_cast<int>(std::floor(std::log10(step) + 1e-9)), 0, 9);
    return a;
}

std::string tickText(const Axis& a, double v) {
    // A tick computed as lo + k * step can miss zero by a rounding residue; snapping it to 0 keeps
    // a stray minus sign off the label.
    if (std::abs(v) < a.step * 1e-9) v = 0;
    return svg::fixedText(v, a.decimals, "tick label");
}

}  // namespace

std::vector<std::string> drawPlot(const PlotSpec& spec) {
    // The extents start inverted, so the first value replaces both ends, and an extent still
    // inverted after the scan means there were no values.
    double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo, ylo = xlo, yhi = -xlo;
    for (const PlotSeries& s : spec.series)
        for (const auto& [x, y] : s.points) {
            // x counts even where y is missing, so the axis also covers runs that gave no value.
            xlo = std::min(xlo, x);
            xhi = std::max(xhi, x);
            if (y) {
                ylo = std::min(ylo, *y);
                yhi = std::max(yhi, *y);
            }
        }
    if (!(xlo <= xhi)) xlo = xhi = 0;
    // With no y value in any series the axis falls back to 0, which makeAxis widens to -1 to 1,
    // and the empty frame is still drawn.
    if (!(ylo <= yhi)) ylo = yhi = 0;
    const Axis ax = makeAxis(xlo, xhi), ay = makeAxis(ylo, yhi);

    const bool legend = spec.series.size() > 1;
    const double left = svg::kMargin + kLeftAxis;
    const double top = kHeader + kTopGap;
    const double width = left + kPlotWidth + (legend ? kLegendWidth : svg::kMargin);
    // The legend may outgrow the plot: up to 24 rows fit beside it and its bottom axis, and from
    // 25 on (524 against 512 pixels) the rows set the height.
    const double height = std::max(top + kPlotHeight + kBottomAxis,
                                   top + kLegendRow * static_cast<double>(spec.series.size()) + 24);
    const double bottom = top + kPlotHeight;
    auto X = [&](double x) { return ax.at(x, left, kPlotWidth); };
    // Pixel y grows downwards, so the axis starts at the bottom edge and runs over a negative
    // length.
    auto Y = [&](double y) { return ay.at(y, bottom, -kPlotHeight); };

    svg::Picture pic;
    pic.begin(width, height, spec.title + " - " + spec.about);
    pic.header(spec.title, spec.yLabel + " against " + spec.xLabel, spec.about);

    // The frame, grid lines and ticks.
    const std::string grid = "stroke=\"#e3e7eb\" stroke-width=\"1\"";
    const std::string tick = "stroke=\"" + std::string(svg::kEdge) + "\" stroke-width=\"1\"";
    pic.add("<g class=\"axes\">");
    // The quotient should be whole but may fall just beside it, so it is rounded, not cut, or the
    // last tick could vanish. Each tick is then computed from its index, which keeps rounding
    // errors from adding up.
    const long nx = std::lround((ax.hi - ax.lo) / ax.step), ny = std::lround((ay.hi - ay.lo) / ay.step);
    for (long k = 0; k <= nx; ++k) {
        const double v = ax.lo + static_cast<double>(k) * ax.step, x = X(v);
        pic.line(x, top, x, bottom, "grid", grid);
        pic.line(x, bottom, x, bottom + 5, "tick", tick);
        pic.text(x, bottom + 20, "middle", svg::kEdge, tickText(ax, v));
    }
    for (long k = 0; k <= ny; ++k) {
        const double v = ay.lo + static_cast<double>(k) * ay.step, y = Y(v);
        pic.line(left, y, left + kPlotWidth, y, "grid", grid);
        pic.line(left - 5, y, left, y, "tick", tick);
        pic.text(left - 9, y + 4, "end", svg::kEdge, tickText(ay, v));
    }
    // Added after the grid lines so that the border covers their ends.
    pic.add("<rect class=\"frame\" x=\"" + px(left) + "\" y=\"" + px(top) + "\" width=\"" + px(kPlotWidth) +
            "\" height=\"" + px(kPlotHeight) + "\" fill=\"none\" " + tick + "/>");
    pic.text(left + kPlotWidth / 2, bottom + 42, "middle", svg::kEdge, spec.xLabel, " class=\"x-label\"");
    if (!spec.xNote.empty())
        pic.text(left + kPlotWidth / 2, bottom + 58, "middle", svg::kAxisColour, spec.xNote,
                 " class=\"x-note\" font-size=\"11\"");
    const double yMid = top + kPlotHeight / 2, yLabelX = svg::kMargin + 8;
    // The rotation is about the label's own anchor, so the text turns in place and stays centred
    // on the plot's height.
    pic.text(yLabelX, yMid, "middle", svg::kEdge, spec.yLabel,
             " class=\"y-label\" transform=\"rotate(-90 " + px(yLabelX) + " " + px(yMid) + ")\"");
    pic.add("</g>");

    // The lines, one a series, broken where a run gave no value.
    for (std::size_t s = 0; s < spec.series.size(); ++s) {
        const PlotSeries& series = spec.series[s];
        const std::string colour = kPalette[s % kColours];
        // The dash changes once the colours are used up: with 8 colours, series 9 takes colour 1
        // and dash 1. After 24 series the pairs repeat. The 3 must match the number of entries in
        // kDashes.
        const std::string dash = kDashes[(s / kColours) % 3];
        pic.add("<g class=\"series\" data-name=\"" + svg::xmlText(series.name) + "\">");
        std::string points;
        // Points are joined by blanks, so a blank means at least two of them. A lone point between
        // gaps gets no line and shows only as its circle.
        auto flush = [&] {
            if (points.find(' ') != std::string::npos)
                pic.add("<polyline class=\"line\" points=\"" + points + "\" fill=\"none\" stroke=\"" +
                        colour + "\" stroke-width=\"2\"" + dash + " stroke-linejoin=\"round\"/>");
            points.clear();
        };
        for (const auto& [x, y] : series.points) {
            // A missing value ends the current piece, so the line does not bridge the gap. For y
            // values 1, 2, none, 4 one line joins the first two points and the last stands alone.
            if (!y) {
                flush();
                continue;
            }
            if (!points.empty()) points += ' ';
            points += px(X(x)) + "," + px(Y(*y));
        }
        flush();
        // A second pass puts the markers on top of the line. They carry the data values
        // themselves, next to positions that are only pixels.
        for (const auto& [x, y] : series.points)
            if (y)
                pic.add("<circle class=\"point\" cx=\"" + px(X(x)) + "\" cy=\"" + px(Y(*y)) +
                        "\" r=\"3\" fill=\"" + colour + "\" data-x=\"" + shortestText(x) + "\" data-y=\"" +
                        shortestText(*y) + "\"/>");
        pic.add("</g>");
        if (legend) {
            // Row `s` sits in the strip to the right of the plot that the width reserves only when
            // there is a legend.
            const double lx = left + kPlotWidth + 24, ly = top + 8 + kLegendRow * static_cast<double>(s);
            pic.line(lx, ly, lx + 24, ly, "legend-line",
                     "stroke=\"" + colour + "\" stroke-width=\"2\"" + dash);
            pic.text(lx + 32, ly + 4, "start", svg::kEdge, series.name, " font-size=\"12\"");
        }
    }
    pic.end();
    return pic.lines();
}

}  // namespace horn::sweep
