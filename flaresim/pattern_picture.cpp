/*
 * Draws the far field of a run as an SVG picture and returns its lines. One panel per drawn
 * frequency is stacked downwards, all on the same theta range, followed by an S11 panel if the
 * method gave that figure at every frequency. Each panel maps its values to picture coordinates
 * with its own X and Y functions, and writes their scales and origin into data attributes, from
 * which a reader of the picture can turn coordinates back into angles, frequencies and levels. The
 * fields and figures of the run are used side by side, so entry i of both must belong to the same
 * frequency.
 */
#include "pattern_picture.hpp"

#include <algorithm>
#include <cmath>

#include "numform.hpp"
#include "pattern_panel.hpp"
#include "svg_writer.hpp"

namespace horn::sim {

namespace {

using svg::px;

using namespace svg::panel;

constexpr double kLegendWidth = 330;
// The 24 between plot and legend appears again in panel, where the legend's left edge is set; the
// two must change together.
constexpr double kWidth = kPlotLeft + kPlotWidth + 24 + kLegendWidth + svg::kMargin;

const char* const k45Colour = "#2e8b57";

// One line of the plot: which cut it samples, whether it takes the cross-polar field, and the id
// that marks it in the picture's data-cut attributes.
struct Curve {
    int cut;
    bool cross;
    const char* id;
    const char* name;
    const char* colour;
};

// The order is both the drawing order and the legend order; the cross-polar curve comes last and
// so lies over the others.
const Curve kCurves[] = {
    {kCutE, false, "e", "E-plane (phi 0)", svg::kApertureColour},
    {kCut45, false, "45", "45\u00b0 plane", k45Colour},
    {kCutH, false, "h", "H-plane (phi 90)", svg::kPortColour},
    {kCut45, true, "cx45", "45\u00b0 cross-polar", svg::kAxisColour},
};

// A label number: "20.05", "-10" (no point without decimals).
std::string fixed(double v, int decimals) { return svg::fixedText(v, decimals, "picture label"); }

// An absent figure shows as a dash.
std::string angle(const std::optional<double>& v) { return v ? fixed(*v, 1) + "\u00b0" : "-"; }

// Both kinds of level refer to the co-polar field on the axis of the same cut, so they can share
// one dB scale.
double levelOf(const FrequencyField& f, const Curve& c, std::size_t i) {
    return c.cross ? crossLevelDb(f, c.cut, i) : levelDb(f, c.cut, i);
}

// The half range of theta drawn.
double thetaRange(const SimRun& r) {
    // The widest half-width at -10 dB over all cuts and frequencies. A beam that never falls that
    // far counts as 180 degrees and forces the full range.
    double widest = 0;
    for (const PatternFigures& p : r.figures)
        for (const std::optional<double>& bw : p.beamwidth10) widest = std::max(widest, bw ? *bw / 2 : 180.0);
    // Three half-widths, rounded up to a multiple of 30: a 50 degree beamwidth gives 25, then 75,
    // then 90 degrees. The tick spacing in panel relies on this rounding.
    const double fitted = std::clamp(30 * std::ceil(3 * widest / 30), 30.0, 180.0);
    // Wide enough for the edge angle to be marked.
    return r.edgeAngleDeg ? std::max(fitted, std::min(180.0, 30 * std::ceil(*r.edgeAngleDeg / 30))) : fitted;
}

// Draws one frequency into a group whose top edge is at `top`: title, grid, edge angle, curves,
// then the legend with the beamwidth marks. `range` is the half range of theta, the same for every
// panel.
void panel(svg::Picture& pic, const SimRun& r, std::size_t fi, double top, double range) {
    const FrequencyField& f = r.fields[fi];
    const PatternFigures& fig = r.figures[fi];
    // Picture units per degree and per dB. The floor is a negative level, hence the minus sign
    // that makes the scale positive.
    const double sx = kPlotWidth / (2 * range), sy = kPlotHeight / -kPictureFloorDb;
    // The origin is theta 0 at 0 dB: the middle of the plot's top edge, not a corner.
    const double x0 = kPlotLeft + kPlotWidth / 2, y0 = top + kPanelTop;
    auto X = [&](double theta) { return x0 + sx * theta; };
    // Levels below the floor are drawn on it. There is no upper limit, so a cut that is stronger
    // off the axis than on it rises above the 0 dB line.
    auto Y = [&](double level) { return y0 - sy * std::max(level, kPictureFloorDb); };

    pic.add("<g class=\"panel\" data-frequency=\"" + fixed(f.frequencyGHz, 6) + "\" data-scale-x=\"" +
            fixed(sx, 6) + "\" data-scale-y=\"" + fixed(sy, 6) + "\" data-x0=\"" + fixed(x0, 6) +
            "\" data-y0=\"" + fixed(y0, 6) + "\">");
    pic.text(kPlotLeft, top + 24, "start", svg::kEdge,
             "f = " + fixed(f.frequencyGHz, 4) + " GHz" + svg::kBetween + "directivity " +
                 fixed(fig.directivityDbi, 2) + " dBi" + svg::kBetween + "cross-polar peak (45\u00b0) " +
                 (!fig.crossPolar45Db                    ? std::string("none in this model")
                  : *fig.crossPolar45Db <= kLevelFloorDb ? "below " + fixed(kLevelFloorDb, 0) + " dB"
                                                         : fixed(*fig.crossPolar45Db, 1) + " dB"),
             " font-size=\"14\" font-weight=\"bold\"");
    // Grid and labels.
    const double tick = range <= 60 ? 10 : 30;
    // The range is a multiple of 30, so steps of 10 or 30 meet zero and both ends: 90 gives seven
    // lines from -90 to 90. The small margin keeps the last one despite rounding.
    for (double t = -range; t <= range + 1e-9; t += tick) {
        pic.line(X(t), Y(0), X(t), Y(kPictureFloorDb), "grid",
                 std::string("stroke=\"") + kGrid + "\" stroke-width=\"1\"");
        pic.text(X(t), Y(kPictureFloorDb) + 18, "middle", svg::kAxisColour, fixed(t, 0) + "\u00b0",
                 " font-size=\"12\"");
    }
    for (double l = 0; l >= kPictureFloorDb - 1e-9; l -= 10) {
        pic.line(X(-range), Y(l), X(range), Y(l), "grid",
                 std::string("stroke=\"") + kGrid + "\" stroke-width=\"1\"");
        pic.text(X(-range) - 8, Y(l) + 4, "end", svg::kAxisColour, fixed(l, 0) + " dB", " font-size=\"12\"");
    }
    // The two levels at which the beamwidths are measured; the circles drawn further down sit on
    // these lines.
    for (double l : {-3.0, -10.0})
        pic.line(
            X(-range), Y(l), X(range), Y(l), "level",
            std::string("stroke=\"") + svg::kAxisColour + "\" stroke-width=\"1\" stroke-dasharray=\"2 3\"");
    pic.text(x0, Y(kPictureFloorDb) + 38, "middle", svg::kEdge, "\u03b8 (deg)", " font-size=\"12\"");
    // The edge angle (the reflector's rim) on both sides.
    if (r.edgeAngleDeg && *r.edgeAngleDeg <= range)
        for (double side : {-1.0, 1.0}) {
            const double x = X(side * *r.edgeAngleDeg);
            pic.line(
                x, Y(0), x, Y(kPictureFloorDb), "rim",
                std::string("stroke=\"") + svg::kEdge + "\" stroke-width=\"1.2\" stroke-dasharray=\"8 4\"");
            pic.text(x + 4, Y(0) + 14, "start", svg::kEdge, "rim " + angle(*r.edgeAngleDeg),
                     " font-size=\"12\"");
        }

    // The curves, then the marks of the beamwidths.
    for (const Curve& c : kCurves) {
        std::string pts;
        for (std::size_t i = 0; i < f.thetaDeg.size(); ++i) {
            // X does not clamp, so samples outside the range must be left out or the curve would
            // run over the labels and legend. The margin keeps a sample lying on the edge.
            if (std::abs(f.thetaDeg[i]) > range + 1e-9) continue;
            if (!pts.empty()) pts += ' ';
            pts += px(X(f.thetaDeg[i])) + "," + px(Y(levelOf(f, c, i)));
        }
        pic.add("<polyline class=\"pattern\" data-cut=\"" + std::string(c.id) + "\" points=\"" + pts +
                "\" fill=\"none\" stroke=\"" + c.colour + "\" stroke-width=\"" + (c.cross ? "1.2" : "1.8") +
                "\"" + (c.cross ? " stroke-dasharray=\"6 3\"" : "") + " stroke-linejoin=\"round\"/>");
    }
    double legendY = top + kPanelTop + 10;
    const double legendX = kPlotLeft + kPlotWidth + 24;
    for (const Curve& c : kCurves) {
        pic.line(legendX, legendY - 4, legendX + 24, legendY - 4, "legend",
                 std::string("stroke=\"") + c.colour + "\" stroke-width=\"2\"" +
                     (c.cross ? " stroke-dasharray=\"6 3\"" : ""));
        pic.text(legendX + 32, legendY, "start", svg::kEdge, c.name, " font-size=\"13\"");
        legendY += 18;
        // The cross-polar curve has no beamwidths, so its entry is the name alone.
        if (c.cross) continue;
        const std::optional<double> bw3 = fig.beamwidth3[c.cut], bw10 = fig.beamwidth10[c.cut];
        pic.text(legendX + 32, legendY, "start", svg::kAxisColour,
                 "3 dB " + angle(bw3) + svg::kBetween + "10 dB " + angle(bw10), " font-size=\"12\"");
        legendY += 24;
        for (const auto& [bw, level] : {std::pair{bw3, -3.0}, std::pair{bw10, -10.0}}) {
            // The marks are left out when the beam has no such width or its half lies outside the
            // plot.
            if (!bw || *bw / 2 > range) continue;
            // Only the full width is known here, so the marks are placed evenly about the axis:
            // falls at 8 and -10 degrees give a width of 18 and marks at 9 and -9, slightly off
            // the curve.
            for (double side : {-1.0, 1.0})
                pic.add("<circle class=\"beamwidth\" data-cut=\"" + std::string(c.id) + "\" cx=\"" +
                        px(X(side * *bw / 2)) + "\" cy=\"" + px(Y(level)) + "\" r=\"3.5\" fill=\"" +
                        c.colour + "\"/>");
        }
    }
    pic.add("</g>");
}

// The method's figure of that name at every frequency, or none.
std::vector<double> extraSeries(const SimRun& r, const std::string& name) {
    std::vector<double> values;
    for (const FrequencyField& f : r.fields)
        for (const ExtraFigure& e : f.extra)
            if (e.name == name) values.push_back(e.value);
    // One frequency without the figure leaves the count short and drops the whole series, so that
    // value i can be paired with field i. This takes for granted that a field lists a name at most
    // once.
    return values.size() == r.fields.size() ? values : std::vector<double>{};
}

constexpr double kS11Height = 160;

// The port's S11 (dB) against frequency, 0 to -50 dB.
void s11Panel(svg::Picture& pic, const SimRun& r, const std::vector<double>& s11, double top) {
    // The first and last fields are taken as the ends of the axis, so the frequencies must ascend.
    // There must be at least one field, which a non-empty S11 series ensures.
    const double fLow = r.fields.front().frequencyGHz, fHigh = r.fields.back().frequencyGHz;
    // A single frequency would give a span of zero and a division by it; a span of 1 GHz is used
    // instead.
    const double span = fHigh > fLow ? fHigh - fLow : 1;
    const double sx = kPlotWidth / span, sy = kS11Height / -kPictureFloorDb;
    // Places the lowest frequency at the plot's left edge. A lone frequency is treated as the
    // middle of its 1 GHz span: at 10 GHz the axis starts at 9.5 and the point lands halfway
    // across.
    const double x0 = kPlotLeft - sx * (fHigh > fLow ? fLow : fLow - 0.5), y0 = top + kPanelTop;
    auto X = [&](double f) { return x0 + sx * f; };
    // Clamped at both ends, so a value above 0 dB or below the floor stays on the plot's border.
    auto Y = [&](double level) { return y0 - sy * std::clamp(level, kPictureFloorDb, 0.0); };
    pic.add("<g class=\"s11\" data-scale-x=\"" + fixed(sx, 6) + "\" data-scale-y=\"" + fixed(sy, 6) +
            "\" data-x0=\"" + fixed(x0, 6) + "\" data-y0=\"" + fixed(y0, 6) + "\">");
    pic.text(kPlotLeft, top + 24, "start", svg::kEdge, "S11 at the port",
             " font-size=\"14\" font-weight=\"bold\"");
    for (double l = 0; l >= kPictureFloorDb - 1e-9; l -= 10) {
        pic.line(kPlotLeft, Y(l), kPlotLeft + kPlotWidth, Y(l), "grid",
                 std::string("stroke=\"") + kGrid + "\" stroke-width=\"1\"");
        pic.text(kPlotLeft - 8, Y(l) + 4, "end", svg::kAxisColour, fixed(l, 0) + " dB", " font-size=\"12\"");
    }
    std::string pts;
    for (std::size_t i = 0; i < s11.size(); ++i) {
        const double x = X(r.fields[i].frequencyGHz);
        if (!pts.empty()) pts += ' ';
        pts += px(x) + "," + px(Y(s11[i]));
        // Each value gets its own circle, which is all that shows when there is one frequency,
        // since a polyline of one point draws no line.
        pic.add("<circle class=\"s11-point\" cx=\"" + px(x) + "\" cy=\"" + px(Y(s11[i])) +
                "\" r=\"3.5\" fill=\"" + svg::kPortColour + "\"/>");
        pic.text(x, Y(kPictureFloorDb) + 18, "middle", svg::kAxisColour,
                 fixed(r.fields[i].frequencyGHz, 3) + " GHz", " font-size=\"12\"");
    }
    pic.add("<polyline class=\"s11-curve\" points=\"" + pts + "\" fill=\"none\" stroke=\"" +
            svg::kPortColour + "\" stroke-width=\"1.8\"/>");
    pic.add("</g>");
}

}  // namespace

// The indices of the frequencies that get a panel: all of them up to three, otherwise the first,
// the middle and the last. Ten frequencies give 0, 4 and 9; from four on the three indices are
// always distinct, and none gives an empty list.
std::vector<std::size_t> drawnFrequencies(std::size_t n) {
    if (n <= 3) {
        std::vector<std::size_t> all;
        for (std::size_t i = 0; i < n; ++i) all.push_back(i);
        return all;
    }
    return {0, (n - 1) / 2, n - 1};
}

std::vector<std::string> patternPicture(const SimRun& r) {
    const std::vector<std::size_t> drawn = drawnFrequencies(r.fields.size());
    const double panelHeight = kPanelTop + kPlotHeight + kPanelBottom;
    const std::vector<double> s11 = extraSeries(r, "s11_db");
    // The picture's height is needed before anything is drawn, so it adds up the same steps by
    // which `top` advances below. A change to a panel's height or gap must reach both, or the last
    // panel is cut off.
    const double height = kHeader + drawn.size() * (panelHeight + kPanelGap) + 8 +
                          (s11.empty() ? 0 : kPanelTop + kS11Height + kPanelBottom + kPanelGap);
    // Taken over every frequency of the run, not just the drawn ones, so the panels can be
    // compared directly.
    const double range = thetaRange(r);

    svg::Picture pic;
    pic.begin(kWidth, height, r.setup.geometryName + " far field - " + r.setup.file);
    std::string about =
        r.setup.file + ": " + r.methodAbout + "; Ludwig-3 co- and cross-polar levels relative to the axis";
    if (drawn.size() < r.fields.size())
        about += "; " + std::to_string(drawn.size()) + " of " + std::to_string(r.fields.size()) +
                 " frequencies drawn";
    pic.header(r.setup.geometryName + " \u2014 " + hornKindText(r.setup.kind) + ", " + r.setup.mode.name(),
               apertureText(r.setup), about);
    double top = kHeader;
    for (std::size_t i : drawn) {
        panel(pic, r, i, top, range);
        top += panelHeight + kPanelGap;
    }
    // This panel shows all frequencies, including those without a pattern panel.
    if (!s11.empty()) s11Panel(pic, r, s11, top);
    pic.end();
    return pic.lines();
}

}  // namespace horn::sim
