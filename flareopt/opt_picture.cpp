/*
 * Builds the SVG of an optimisation as two stacked panels of equal size, the upper one against
 * frequency and the lower one against angle. A Panel holds the value ranges and turns values into
 * picture coordinates; the grid, the curves and the goal marks of a panel go through the same
 * Panel, which keeps them in register. Figures that are missing travel as NAN to the curve
 * drawing, which leaves them out. Everything is appended to one svg::Picture between its begin and
 * end, and its lines are the result.
 */
#include "opt_picture.hpp"

#include <algorithm>
#include <cmath>

#include "pattern_figures.hpp"
#include "svg_writer.hpp"

namespace horn::opt {

namespace {

using svg::px;

// The panels start at 110 and at 440 (110 + 240 + 90). The 260 added to the width is the room
// right of the panels for the legend.
constexpr double kLeft = 90, kWidth = 560, kHeight = 240, kTop = 110, kGap = 90;
constexpr double kPictureWidth = kLeft + kWidth + 260;
const char* const kGrid = "#d5dbe1";
const char* const kMask = "#c0392b";

std::string label(double v, int decimals) { return svg::fixedText(v, decimals, "picture label"); }

// One panel: axes, grid, labels; maps values to picture coordinates.
struct Panel {
    // The upper edge in the picture, then the values at the panel's edges. x0 and x1 must differ
    // because x() divides by their difference; y0 must lie below y1, for the division and for
    // std::clamp.
    double top, x0, x1, y0, y1;
    double x(double v) const { return kLeft + (v - x0) / (x1 - x0) * kWidth; }
    // Picture coordinates grow downwards, so y1 lands at the top. Levels outside the range are
    // held at the edge: between -60 and 0, a level of -75 is drawn where -60 is, at top + 240. x()
    // has no such limit, so callers must stay within x0 to x1.
    double y(double v) const { return top + (y1 - std::clamp(v, y0, y1)) / (y1 - y0) * kHeight; }
};

void frame(svg::Picture& p, const Panel& a, const std::string& title, const std::string& xName,
           const std::string& yName, double yStep, int xDecimals) {
    p.text(kLeft, a.top - 14, "start", svg::kEdge, title, " font-weight=\"bold\"");
    // Starts at the first multiple of yStep not below y0; the 1e-9 keeps the line at y1 when the
    // repeated additions overshoot it slightly.
    for (double v = std::ceil(a.y0 / yStep) * yStep; v <= a.y1 + 1e-9; v += yStep) {
        p.line(kLeft, a.y(v), kLeft + kWidth, a.y(v), "grid", "stroke=\"" + std::string(kGrid) + "\"");
        p.text(kLeft - 8, a.y(v) + 4, "end", svg::kAxisColour, label(v, 0));
    }
    for (int i = 0; i <= 4; ++i) {
        const double v = a.x0 + (a.x1 - a.x0) * i / 4;
        p.line(a.x(v), a.top, a.x(v), a.top + kHeight, "grid", "stroke=\"" + std::string(kGrid) + "\"");
        p.text(a.x(v), a.top + kHeight + 18, "middle", svg::kAxisColour, label(v, xDecimals));
    }
    p.text(kLeft + kWidth / 2, a.top + kHeight + 38, "middle", svg::kEdge, xName);
    p.text(kLeft - 60, a.top + kHeight / 2, "middle", svg::kEdge, yName,
           " transform=\"rotate(-90 " + px(kLeft - 60) + " " + px(a.top + kHeight / 2) + ")\"");
}

void curve(svg::Picture& p, const Panel& a, const std::vector<std::pair<double, double>>& points,
           const char* colour, bool dashed, const std::string& cls) {
    std::string d;
    // Points that are not finite are skipped and their neighbours joined directly, so a gap shows
    // as a straight segment. The first finite point opens the path with M, wherever it stands in
    // the list.
    for (const auto& [u, v] : points)
        if (std::isfinite(v)) d += (d.empty() ? "M" : " L") + px(a.x(u)) + " " + px(a.y(v));
    // Without a single finite point no path is written, rather than one with empty data.
    if (d.empty()) return;
    p.add("<path class=\"" + cls + "\" d=\"" + d + "\" fill=\"none\" stroke=\"" + colour +
          "\" stroke-width=\"1.6\"" + (dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>");
}

// The first figure of that name, or NAN when the field has none, which curve() then skips.
double extraValue(const sim::FrequencyField& f, const char* name) {
    for (const sim::ExtraFigure& e : f.extra)
        if (e.name == name) return e.value;
    return NAN;
}

// Each item is a text with its line's colour and whether that line is dashed; the rows are 20
// apart.
void legend(svg::Picture& p, double top,
            const std::vector<std::pair<std::string, std::pair<const char*, bool>>>& items) {
    double y = top + 10;
    for (const auto& [text, style] : items) {
        p.line(kLeft + kWidth + 24, y, kLeft + kWidth + 60, y, "legend",
               "stroke=\"" + std::string(style.first) + "\" stroke-width=\"1.6\"" +
                   (style.second ? " stroke-dasharray=\"6 4\"" : ""));
        p.text(kLeft + kWidth + 68, y + 4, "start", svg::kEdge, text);
        y += 20;
    }
}

}  // namespace

std::vector<std::string> optPicture(const Goals& goals, const std::vector<sim::FrequencyField>& design,
                                    const std::vector<sim::FrequencyField>& result,
                                    const Evaluation& designEvaluation, const Evaluation& resultEvaluation,
                                    const std::string& file) {
    svg::Picture p;
    const double height = kTop + 2 * (kHeight + kGap) + 20;
    p.begin(kPictureWidth, height, file + " optimised");
    p.header(
        file,
        "objective " + label(designEvaluation.objective, 3) + " -> " + label(resultEvaluation.objective, 3),
        "mode matching; design dashed, result solid, goals red");
    // Keeps the frequency range above zero width: a band of 10 to 10 GHz is drawn as 10 to 10.001,
    // where x() would otherwise divide by zero.
    const double f0 = goals.band.startGHz, f1 = std::max(goals.band.stopGHz, f0 + 1e-3);

    // The band: return loss and cross-polar level.
    Panel band{kTop, f0, f1, -60, 0};
    frame(p, band, "Over the band", "frequency (GHz)", "level (dB)", 10, 3);
    for (const auto* fields : {&design, &result}) {
        std::vector<std::pair<double, double>> s11, xp;
        for (const sim::FrequencyField& f : *fields) {
            s11.push_back({f.frequencyGHz, extraValue(f, "s11_db")});
            xp.push_back({f.frequencyGHz, sim::mainBeamCrossPolar45Db(f).value_or(NAN)});
        }
        // The loop runs over pointers to the two arguments, so comparing addresses tells the
        // design's pass from the result's.
        const bool dashed = fields == &design;
        curve(p, band, s11, svg::kApertureColour, dashed, "s11");
        curve(p, band, xp, svg::kPortColour, dashed, "cross-polar");
    }
    for (const Goal& g : goals.goals) {
        // A return loss is a positive figure while the curve shows S11 in dB, hence the sign
        // change: a target of 20 is drawn at -20. Goals of other kinds get NAN and no line here.
        const double level = g.kind == GoalKind::ReturnLoss   ? -g.target
                             : g.kind == GoalKind::CrossPolar ? g.target
                                                              : NAN;
        if (std::isfinite(level))
            p.line(band.x(f0), band.y(level), band.x(f1), band.y(level), "mask",
                   "stroke=\"" + std::string(kMask) + "\" stroke-width=\"1.2\"");
    }
    legend(p, band.top,
           {{"S11", {svg::kApertureColour, false}}, {"cross-polar (45\u00b0)", {svg::kPortColour, false}}});

    // The patterns at the middle frequency.
    Panel pattern{kTop + kHeight + kGap, 0, 90, -40, 0};
    // For an even count this is the upper of the two middle ones: index 2 of 4, as of 5. The
    // design's index also serves the result, which relies on both being analysed at the same
    // frequencies.
    const std::size_t middle = design.size() / 2;
    frame(
        p, pattern,
        "Patterns at " + (design.empty() ? std::string("-") : label(design[middle].frequencyGHz, 3)) + " GHz",
        "theta (deg)", "co-polar level (dB)", 10, 0);
    for (const auto* fields : {&design, &result}) {
        // Skips a set too short to have that index, an empty one included.
        if (fields->size() <= middle) continue;
        const sim::FrequencyField& f = (*fields)[middle];
        for (int cut : {sim::kCutE, sim::kCutH}) {
            std::vector<std::pair<double, double>> points;
            for (std::size_t i = f.axis(); i < f.thetaDeg.size() && f.thetaDeg[i] <= 90; ++i)
                points.push_back({f.thetaDeg[i], sim::levelDb(f, cut, i)});
            curve(p, pattern, points, cut == sim::kCutE ? svg::kApertureColour : svg::kPortColour,
                  fields == &design, cut == sim::kCutE ? "e-plane" : "h-plane");
        }
    }
    // The mask is a vertical bar at the goal's angle covering the tolerance: a target of -12 with
    // a tolerance of 2 runs from -10 to -14. Angles past the panel's 90 degrees are left out,
    // since x() would put them outside it.
    for (const Goal& g : goals.goals)
        if (g.kind == GoalKind::EdgeTaper && g.angleDeg <= 90)
            p.line(pattern.x(g.angleDeg), pattern.y(g.target + g.tolerance), pattern.x(g.angleDeg),
                   pattern.y(g.target - g.tolerance), "mask",
                   "stroke=\"" + std::string(kMask) + "\" stroke-width=\"4\"");
    legend(p, pattern.top,
           {{"E-plane", {svg::kApertureColour, false}}, {"H-plane", {svg::kPortColour, false}}});
    p.end();
    return p.lines();
}

}  // namespace horn::opt
