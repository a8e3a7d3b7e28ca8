/*
 * Turns a run's per-frequency results into one tall SVG picture: value-against-frequency plots
 * stacked down the page, each with its legend on the right. bandPlot asks panels for the plots
 * that have data, sizes the page from their number, and has drawPanel append each one to the same
 * svg::Picture, moving down by a fixed pitch. Values are tied to frequencies by position alone:
 * entry i of a series belongs to r.fields[i], so r.fields and r.figures must run in parallel. A
 * figure that a frequency lacks travels as an empty optional and is skipped when drawing.
 */
#include "band_plot.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "svg_writer.hpp"

namespace horn::sim {

namespace {

using svg::px;

// Layout lengths in the picture's own units. kPanelTop must leave room for the title, 24 below the
// panel's top; kPanelBottom must hold the frequency labels and the axis caption, 18 and 38 below
// the plot.
constexpr double kHeader = 92;
constexpr double kPlotLeft = 110;
constexpr double kPlotWidth = 720;
constexpr double kPlotHeight = 200;
constexpr double kLegendWidth = 330;
constexpr double kPanelTop = 40;
constexpr double kPanelBottom = 46;
constexpr double kPanelGap = 24;
// The 24 between plot and legend appears again in drawPanel's legendX; change both together.
constexpr double kWidth = kPlotLeft + kPlotWidth + 24 + kLegendWidth + svg::kMargin;
constexpr int kTicks = 5;  // about this many value lines a panel

const char* const kGrid = "#d5dbe1";
const char* const kGreen = "#2e8b57";
const char* const kPurple = "#7b4ea3";
const char* const kRed = "#c0392b";

struct Series {
    std::string id;    // the CSV column
    std::string name;  // in the legend
    const char* colour;
    bool dashed;
    // Must not be longer than SimRun::fields; an empty entry means that frequency lacks the
    // figure.
    std::vector<std::optional<double>> values;  // one per frequency
};

struct Panel {
    std::string id, title;
    std::vector<Series> series;
};

std::string fixed(double v, int decimals) { return svg::fixedText(v, decimals, "band plot label"); }

// The further figure of that name at every frequency.
std::vector<std::optional<double>> extraValues(const SimRun& r, const std::string& name) {
    // A frequency without the name still gets an (empty) entry, which keeps positions aligned with
    // r.fields. If a name occurs twice in one frequency, the later value wins.
    std::vector<std::optional<double>> v;
    for (const FrequencyField& f : r.fields) {
        std::optional<double> x;
        for (const ExtraFigure& e : f.extra)
            if (e.name == name) x = e.value;
        v.push_back(x);
    }
    return v;
}

// get may return a plain double or an optional; both convert on push_back.
template <class F>
std::vector<std::optional<double>> figureValues(const SimRun& r, F&& get) {
    std::vector<std::optional<double>> v;
    for (const PatternFigures& p : r.figures) v.push_back(get(p));
    return v;
}

// Lets panels drop a series without a single value, so that it takes no legend line either.
bool any(const Series& s) {
    return std::any_of(s.values.begin(), s.values.end(),
                       [](const std::optional<double>& v) { return v.has_value(); });
}

// Builds all candidate panels first and prunes them at the end; the order of the push_backs is the
// order down the page. The unit becomes part of some column names: with "mm" the E-plane series is
// phase_centre_e_mm.
std::vector<Panel> panels(const SimRun& r) {
    const std::string u = r.setup.unit;
    const char* cutColour[3] = {svg::kApertureColour, kGreen, svg::kPortColour};
    const char* cutName[3] = {"E", "45", "H"};
    const char* cutId[3] = {"e", "45", "h"};
    std::vector<Panel> all;
    all.push_back({"directivity",
                   "Directivity (dBi)",
                   {{"directivity_dbi", "directivity", svg::kApertureColour, false,
                     figureValues(r, [](const PatternFigures& p) {
                         return std::optional<double>(p.directivityDbi);
                     })}}});
    Panel bw{"beamwidth", "Beamwidths (deg)", {}};
    // Six series: level 10 with c = 2, for example, gives beamwidth_10db_h_deg, shown as "10 dB H"
    // and dashed. Colour tells the cut, dash tells the level.
    for (int level : {3, 10})
        for (int c = 0; c < 3; ++c)
            bw.series.push_back({"beamwidth_" + std::to_string(level) + "db_" + cutId[c] + "_deg",
                                 std::to_string(level) + " dB " + cutName[c], cutColour[c], level == 10,
                                 figureValues(r, [level, c](const PatternFigures& p) {
                                     return level == 3 ? p.beamwidth3[c] : p.beamwidth10[c];
                                 })});
    all.push_back(bw);
    all.push_back({"cross-polar",
                   "Peak cross-polar level, 45\u00b0 plane (dB)",
                   {{"cross_polar_45_db", "cross-polar", svg::kAxisColour, false,
                     figureValues(r, [](const PatternFigures& p) { return p.crossPolar45Db; })}}});
    all.push_back({"phase-centre",
                   "Phase centres (" + u + " behind the aperture)",
                   {{"phase_centre_e_" + u, "E-plane", svg::kApertureColour, false,
                     figureValues(r, [](const PatternFigures& p) { return p.phaseCentreE; })},
                    {"phase_centre_h_" + u, "H-plane", svg::kPortColour, false,
                     figureValues(r, [](const PatternFigures& p) { return p.phaseCentreH; })},
                    {"best_focus_shift_" + u, "best focus shift", kPurple, true,
                     extraValues(r, "best_focus_shift_" + u)}}});
    Panel edge{"edge-taper", "Edge taper and illumination (dB)", {}};
    for (int c = 0; c < 3; ++c)
        edge.series.push_back({std::string("edge_taper_") + cutId[c] + "_db",
                               std::string("taper ") + cutName[c], cutColour[c], false,
                               figureValues(r, [c](const PatternFigures& p) { return p.edgeTaperDb[c]; })});
    // std::pair turns the literals into const char*, so the three entries have one type despite
    // their different lengths; the loop's list could not be deduced otherwise.
    for (const auto& [id, name] : {std::pair{"edge_illumination_db", "illumination"},
                                   std::pair{"edge_illumination_upper_db", "illumination, upper rim"},
                                   std::pair{"edge_illumination_lower_db", "illumination, lower rim"}})
        edge.series.push_back({id, name, kRed, true, extraValues(r, id)});
    all.push_back(edge);
    all.push_back(
        {"efficiency",
         "Aperture efficiency and its factors",
         {{"aperture_efficiency", "aperture", svg::kEdge, false, extraValues(r, "aperture_efficiency")},
          {"spillover_efficiency", "spillover", svg::kApertureColour, true,
           extraValues(r, "spillover_efficiency")},
          {"illumination_efficiency", "illumination", kGreen, true,
           extraValues(r, "illumination_efficiency")},
          {"phase_efficiency", "phase", svg::kPortColour, true, extraValues(r, "phase_efficiency")},
          {"polarisation_efficiency", "polarisation", kPurple, true,
           extraValues(r, "polarisation_efficiency")}}});
    // Empty series go first, then panels left with none. drawPanel depends on this: without a
    // value its range would stay infinite.
    std::vector<Panel> kept;
    for (Panel& p : all) {
        std::erase_if(p.series, [](const Series& s) { return !any(s); });
        if (!p.series.empty()) kept.push_back(std::move(p));
    }
    return kept;
}

// A value step of 1, 2 or 5 times a power of ten giving about kTicks lines.
double niceStep(double span) {
    // raw is the exact step for kTicks intervals, decade the power of ten at or below it. Span 7
    // gives raw 1.4, decade 1 and step 2; span 4 gives raw 0.8, decade 0.1, which 0.5 does not
    // reach, so the step is 1. The span must be positive for the logarithm.
    const double raw = span / kTicks, decade = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * decade) return m * decade;
    return 10 * decade;
}

// Draws one panel whose upper edge is at top. Needs at least one value in p and one frequency in
// r.fields, whose front and back are taken as the lowest and highest.
void drawPanel(svg::Picture& pic, const SimRun& r, const Panel& p, double top) {
    double lo = INFINITY, hi = -INFINITY;
    for (const Series& s : p.series)
        for (const std::optional<double>& v : s.values)
            if (v) lo = std::min(lo, *v), hi = std::max(hi, *v);
    // A flat or single-valued panel would give a zero span, hence no step and a division by zero
    // in sy. A lone 20 is shown on 19.5 to 20.5 before rounding.
    if (hi - lo < 1e-9 * std::max(1.0, std::abs(hi))) lo -= 0.5, hi += 0.5;
    const double step = niceStep(hi - lo);
    // Widens the range to whole steps so that the outer grid lines are the plot's edges: 13.2 to
    // 20.2 with step 2 becomes 12 to 22.
    lo = step * std::floor(lo / step);
    hi = step * std::ceil(hi / step);
    const double fLow = r.fields.front().frequencyGHz, fHigh = r.fields.back().frequencyGHz;
    const double span = fHigh > fLow ? fHigh - fLow : 1;
    const double sx = kPlotWidth / span, sy = kPlotHeight / (hi - lo);
    // With a single frequency the span is 1 and the point lands in mid-plot: for 10 GHz, x0 = 110
    // - 720 * 9.5 = -6730 and X(10) = 470, which is 110 + 360. y0 is chosen so that Y(hi) is the
    // plot's upper edge.
    const double x0 = kPlotLeft - sx * (fHigh > fLow ? fLow : fLow - 0.5), y0 = top + kPanelTop + sy * hi;
    auto X = [&](double f) { return x0 + sx * f; };
    auto Y = [&](double v) { return y0 - sy * v; };
    // Just enough decimals for the step: 0.5 needs 1, 0.02 needs 2, 20 needs none. The 1e-9 keeps
    // a step such as 0.01 from gaining a digit when its logarithm rounds to just under -2.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));

    pic.add("<g class=\"band-panel\" data-figure=\"" + p.id + "\" data-scale-x=\"" + fixed(sx, 6) +
            "\" data-scale-y=\"" + fixed(sy, 6) + "\" data-x0=\"" + fixed(x0, 6) + "\" data-y0=\"" +
            fixed(y0, 6) + "\">");
    pic.text(kPlotLeft, top + 24, "start", svg::kEdge, p.title, " font-size=\"14\" font-weight=\"bold\"");
    // v gathers rounding error as it grows; the small allowance keeps the top line from being
    // lost.
    for (double v = lo; v <= hi + step * 1e-6; v += step) {
        pic.line(kPlotLeft, Y(v), kPlotLeft + kPlotWidth, Y(v), "grid",
                 std::string("stroke=\"") + kGrid + "\" stroke-width=\"1\"");
        // A sum that misses zero by rounding is labelled as exactly 0, avoiding a label such as
        // "-0.0".
        pic.text(kPlotLeft - 8, Y(v) + 4, "end", svg::kAxisColour,
                 fixed(std::abs(v) < step * 1e-6 ? 0 : v, decimals), " font-size=\"12\"");
    }
    for (const FrequencyField& f : r.fields)
        pic.text(X(f.frequencyGHz), Y(lo) + 18, "middle", svg::kAxisColour, fixed(f.frequencyGHz, 3),
                 " font-size=\"12\"");
    pic.text(kPlotLeft + kPlotWidth / 2, Y(lo) + 38, "middle", svg::kEdge, "f (GHz)", " font-size=\"12\"");
    double legendY = top + kPanelTop + 10;
    const double legendX = kPlotLeft + kPlotWidth + 24;
    for (const Series& s : p.series) {
        std::string pts;
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            // A gap in the data is bridged: the polyline joins the neighbours on either side, and
            // only the missing circle shows that the figure is absent.
            if (!s.values[i]) continue;
            const double x = X(r.fields[i].frequencyGHz), y = Y(*s.values[i]);
            if (!pts.empty()) pts += ' ';
            pts += px(x) + "," + px(y);
            pic.add("<circle class=\"band-point\" data-series=\"" + svg::xmlText(s.id) + "\" cx=\"" + px(x) +
                    "\" cy=\"" + px(y) + "\" r=\"3\" fill=\"" + s.colour + "\"/>");
        }
        const std::string dash = s.dashed ? " stroke-dasharray=\"6 3\"" : "";
        pic.add("<polyline class=\"band\" data-series=\"" + svg::xmlText(s.id) + "\" points=\"" + pts +
                "\" fill=\"none\" stroke=\"" + s.colour + "\" stroke-width=\"1.8\"" + dash + "/>");
        pic.line(legendX, legendY - 4, legendX + 24, legendY - 4, "legend",
                 std::string("stroke=\"") + s.colour + "\" stroke-width=\"2\"" + dash);
        pic.text(legendX + 32, legendY, "start", svg::kEdge, s.name, " font-size=\"13\"");
        legendY += 18;
    }
    pic.add("</g>");
}

}  // namespace

std::vector<std::string> bandPlot(const SimRun& r) {
    // drawPanel reads the first and last frequency, so a run without any gets a picture of the
    // header alone.
    const std::vector<Panel> all = r.fields.empty() ? std::vector<Panel>{} : panels(r);
    const double panelHeight = kPanelTop + kPlotHeight + kPanelBottom;
    // Each panel takes 286 plus the gap of 24, so three panels give 92 + 930 + 8 = 1030.
    const double height = kHeader + static_cast<double>(all.size()) * (panelHeight + kPanelGap) + 8;
    svg::Picture pic;
    pic.begin(kWidth, height, r.setup.geometryName + " figures over the band - " + r.setup.file);
    pic.header(r.setup.geometryName + " \u2014 " + hornKindText(r.setup.kind) + ", " + r.setup.mode.name(),
               apertureText(r.setup),
               r.setup.file + ": " + r.methodAbout + "; " + std::to_string(r.fields.size()) + " frequencies");
    double top = kHeader;
    for (const Panel& p : all) {
        drawPanel(pic, r, p, top);
        top += panelHeight + kPanelGap;
    }
    pic.end();
    return pic.lines();
}

}  // namespace horn::sim
