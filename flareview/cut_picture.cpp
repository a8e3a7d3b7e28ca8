/*
 * Draws a file of field cuts as one SVG picture, with a panel per frequency stacked downwards and
 * two curves per cut, solid and dashed in one colour. drawCutFile first goes through every cut to
 * find the range of angles and the highest level, rounds them into one Frame, and then has panel()
 * draw each frequency in it, so that all panels share their scales. drawn() turns the stored
 * components into levels in dB and is used in both passes, which keeps the frame and the curves in
 * agreement. The file must hold at least one frequency, each frequency a cut and each cut a
 * sample, because first and last elements are taken without a test. Cuts that cannot be drawn end
 * the work with a RunError.
 */
#include "cut_picture.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "numform.hpp"
#include "pattern_panel.hpp"
#include "run.hpp"
#include "svg_writer.hpp"

namespace horn::view {

namespace {

using formats::Complex;
using formats::CutComponents;
using formats::CutKind;
using formats::FieldCut;
using svg::px;

using namespace svg::panel;

constexpr double kLegendWidth = 250;
// The 24 is the gap between plot and legend and must match the one used for legendX in panel().
constexpr double kWidth = kPlotLeft + kPlotWidth + 24 + kLegendWidth + svg::kMargin;
constexpr double kLargestAngle = 3600;
constexpr std::size_t kLegendMost = 12;   // cuts named in a legend
constexpr std::size_t kMostSteps = 1440;  // steps of a curve: a quarter degree over 360

// The level of the largest finite field, for a sum that overflows.
const double kHighestLevel = 20 * std::log10(DBL_MAX);

const char* const kColours[] = {svg::kApertureColour, "#2e8b57", svg::kPortColour, "#8e44ad",
                                svg::kNodeColour,     "#b8860b", svg::kEdge,       "#17a2b8"};

std::string fixed(double v, int decimals) { return svg::fixedText(v, decimals, "picture label"); }

std::string degrees(double v) { return plainReal(v) + "\u00b0"; }

double levelDb(Complex c) {
    // The magnitude of finite parts can still overflow, and then the highest level stands in for
    // it, about 6165 dB. A zero field gives minus infinity, which the panel draws on its floor. A
    // magnitude of 0.5 gives about -6.02 dB.
    const double a = std::abs(c);
    if (!std::isfinite(a)) return kHighestLevel;
    return a > 0 ? 20 * std::log10(a) : -HUGE_VAL;
}

// The two components of a cut as drawn, and their names.
struct Drawn {
    // One level per sample of the cut, so index i belongs to the cut's angle(i).
    std::vector<double> first, second;  // dB
    std::string firstName, secondName;
};

Drawn drawn(const FieldCut& c) {
    Drawn d;
    const bool thetaPhi = c.components == CutComponents::ThetaPhi;
    d.firstName = thetaPhi ? "co" : formats::firstComponentName(c.components);
    d.secondName = thetaPhi ? "cx" : formats::secondComponentName(c.components);
    for (std::size_t i = 0; i < c.size(); ++i) {
        Complex a = c.first[i], b = c.second[i];
        if (thetaPhi) {
            // In a polar cut phi is the fixed angle; in a conical cut it is the running one and
            // changes from sample to sample.
            const double phi = (c.kind == CutKind::Polar ? c.constant : c.angle(i)) * std::numbers::pi / 180;
            // Turns the pair by phi into co and cx. At phi = 0 co is E_theta and cx is E_phi; at
            // phi = 90 co is -E_phi and cx is E_theta. The sign is lost later, as only magnitudes
            // are drawn.
            a = c.first[i] * std::cos(phi) - c.second[i] * std::sin(phi);
            b = c.first[i] * std::sin(phi) + c.second[i] * std::cos(phi);
        }
        d.first.push_back(levelDb(a));
        d.second.push_back(levelDb(b));
    }
    return d;
}

std::string componentsText(CutComponents c) {
    // The theta and phi pair is described by what drawn() makes of it, so this wording and that
    // conversion have to change together.
    switch (c) {
        case CutComponents::ThetaPhi:
            return "E_theta and E_phi drawn as Ludwig-3 co and cx (reference along x)";
        case CutComponents::Ludwig3:
            return "Ludwig-3 co and cx";
        case CutComponents::Circular:
            return "RHCP and LHCP";
        case CutComponents::Ellipse:
            return "major and minor axis of the polarisation ellipse";
        default:
            return std::string(formats::firstComponentName(c)) + " and " + formats::secondComponentName(c);
    }
}

// The step of the angle labels: at most 12 steps over the span.
double tickStep(double span) {
    // The smallest step that fits is taken: a span of 180 gives 15, exactly twelve steps, and
    // 7200, the widest drawCutFile admits, gives 720.
    for (double s : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 45.0, 90.0, 180.0, 360.0, 720.0})
        if (span / s <= 12) return s;
    return 1800;
}

struct Frame {
    double lo, hi, tick;  // the angles drawn
    double top;           // the level at the top of every panel, dB
};

void panel(svg::Picture& pic, const formats::CutFrequency& g, std::size_t index, const Frame& fr, double top,
           const std::string& name) {
    const CutKind kind = g.cuts.front().kind;
    // Polar cuts run over theta and conical cuts over phi, so the two kinds cannot share one
    // horizontal axis.
    for (const FieldCut& c : g.cuts)
        if (c.kind != kind)
            throw RunError(name + ": the cut of line " + std::to_string(c.line) + " is a " +
                           (c.kind == CutKind::Polar ? "polar" : "conical") + " cut among " +
                           (kind == CutKind::Polar ? "polar" : "conical") +
                           " cuts of one frequency, which cannot be drawn in one panel");
    const double floor = fr.top - kCutPictureRangeDb;
    // Pixels per degree and per dB. drawCutFile widens a range of no width beforehand, so the
    // division is by more than zero.
    const double sx = kPlotWidth / (fr.hi - fr.lo), sy = kPlotHeight / kCutPictureRangeDb;
    // The pixel positions of angle 0 and level 0 dB, which may lie outside the panel. They are
    // written with the scales as data attributes, so a point can be read back: angle = (x - x0) /
    // sx and level = (y0 - y) / sy.
    const double x0 = kPlotLeft - sx * fr.lo, y0 = top + kPanelTop + sy * fr.top;
    auto X = [&](double angle) { return x0 + sx * angle; };
    // Levels below the range, minus infinity included, are drawn along the bottom edge, so a null
    // leaves no break in the line.
    auto Y = [&](double level) { return y0 - sy * std::clamp(level, floor, fr.top); };

    std::string head = "<g class=\"panel\"";
    if (g.frequencyGHz) head += " data-frequency=\"" + plainReal(*g.frequencyGHz) + "\"";
    pic.add(head + " data-scale-x=\"" + fixed(sx, 6) + "\" data-scale-y=\"" + fixed(sy, 6) + "\" data-x0=\"" +
            fixed(x0, 6) + "\" data-y0=\"" + fixed(y0, 6) + "\">");
    const std::string title = g.frequencyGHz ? "f = " + plainReal(*g.frequencyGHz) + " GHz"
                                             : "frequency " + std::to_string(index + 1) + " (from line " +
                                                   std::to_string(g.cuts.front().line) + ")";
    pic.text(kPlotLeft, top + 24, "start", svg::kEdge,
             title + svg::kBetween + std::to_string(g.cuts.size()) +
                 (kind == CutKind::Polar ? " polar cut" : " conical cut") + (g.cuts.size() == 1 ? "" : "s"),
             " font-size=\"14\" font-weight=\"bold\"");
    // The small allowance keeps the last grid line when repeated addition ends slightly above
    // fr.hi.
    for (double t = fr.lo; t <= fr.hi + 1e-9; t += fr.tick) {
        pic.line(X(t), Y(fr.top), X(t), Y(floor), "grid",
                 std::string("stroke=\"") + kGrid + "\" stroke-width=\"1\"");
        pic.text(X(t), Y(floor) + 18, "middle", svg::kAxisColour, plainReal(t) + "\u00b0",
                 " font-size=\"12\"");
    }
    // The top is a multiple of 10 dB, so the labels from there down are round as well.
    for (double l = fr.top; l >= floor - 1e-9; l -= 10) {
        pic.line(X(fr.lo), Y(l), X(fr.hi), Y(l), "grid",
                 std::string("stroke=\"") + kGrid + "\" stroke-width=\"1\"");
        pic.text(X(fr.lo) - 8, Y(l) + 4, "end", svg::kAxisColour, fixed(l, 0) + " dB", " font-size=\"12\"");
    }
    pic.text(X((fr.lo + fr.hi) / 2), Y(floor) + 38, "middle", svg::kEdge,
             kind == CutKind::Polar ? "\u03b8 (deg)" : "\u03c6 (deg)", " font-size=\"12\"");

    const double legendX = kPlotLeft + kPlotWidth + 24;
    // Moves down with every legend entry, so the closing note on line styles sits below the last
    // one, however many there are.
    double legendY = top + kPanelTop + 10;
    const char* constantName = kind == CutKind::Polar ? "\u03c6 = " : "\u03b8 = ";
    for (std::size_t k = 0; k < g.cuts.size(); ++k) {
        const FieldCut& c = g.cuts[k];
        const Drawn d = drawn(c);
        // The colours repeat after eight cuts: the ninth is drawn like the first, and
        // data-constant on the curve still tells them apart.
        const char* colour = kColours[k % std::size(kColours)];
        for (int part = 0; part < 2; ++part) {
            const std::vector<double>& levels = part == 0 ? d.first : d.second;
            std::string pts;
            // A long cut drawn on every stride-th sample and its last one.
            const std::size_t stride = (levels.size() - 1) / kMostSteps + 1;
            // 3601 samples give a stride of 3600 / 1440 + 1 = 3 and so 1200 steps; up to 1440
            // samples are all drawn.
            const std::size_t last = levels.size() - 1;
            // The step is cut short at the last sample, so the curve reaches the end of the cut
            // even when the stride does not divide it. With 3602 samples the final step goes from
            // 3600 to 3601. A single sample gives one point.
            for (std::size_t i = 0;; i = std::min(i + stride, last)) {
                if (!pts.empty()) pts += ' ';
                pts += px(X(c.angle(i))) + "," + px(Y(levels[i]));
                if (i == last) break;
            }
            pic.add("<polyline class=\"pattern\" data-constant=\"" + plainReal(c.constant) +
                    "\" data-component=\"" + svg::xmlText(part == 0 ? d.firstName : d.secondName) +
                    "\" points=\"" + pts + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" +
                    (part == 0 ? "1.8\"" : "1.2\" stroke-dasharray=\"6 3\"") +
                    " stroke-linejoin=\"round\"/>");
        }
        // Every cut gets its curves, but only the first twelve get a legend entry. The thirteenth
        // adds one line with the number left over, and later ones add nothing.
        if (k < kLegendMost) {
            pic.line(legendX, legendY - 4, legendX + 24, legendY - 4, "legend",
                     std::string("stroke=\"") + colour + "\" stroke-width=\"2\"");
            pic.text(legendX + 32, legendY, "start", svg::kEdge, constantName + degrees(c.constant),
                     " font-size=\"13\"");
            legendY += 18;
        } else if (k == kLegendMost) {
            pic.text(legendX + 32, legendY, "start", svg::kAxisColour,
                     "and " + std::to_string(g.cuts.size() - kLegendMost) + " more", " font-size=\"12\"");
            legendY += 18;
        }
    }
    // The note takes its component names from the first cut alone; where kinds are mixed,
    // data-component on each curve gives that cut's own.
    const Drawn d = drawn(g.cuts.front());
    pic.text(legendX, legendY + 8, "start", svg::kAxisColour,
             "solid " + d.firstName + svg::kBetween + "dashed " + d.secondName, " font-size=\"12\"");
    pic.add("</g>");
}

}  // namespace

std::vector<std::string> drawCutFile(const formats::CutFile& file, const std::string& name) {
    // The range starts inside out, so the first cut sets all its limits.
    Frame fr{HUGE_VAL, -HUGE_VAL, 0, -HUGE_VAL};
    std::size_t cuts = 0;
    bool mixed = false;
    // The first cut's components stand for the whole file in the header; a different kind further
    // on only sets the mixed mark.
    const CutComponents components = file.frequencies.front().cuts.front().components;
    for (const formats::CutFrequency& g : file.frequencies)
        for (const FieldCut& c : g.cuts) {
            ++cuts;
            mixed = mixed || c.components != components;
            const double a = c.angle(0), b = c.angle(c.size() - 1);
            // Written as a negated test so that a NaN angle is refused too. Only the two end
            // samples are examined, which relies on the angle running in one direction along a
            // cut.
            if (!(std::abs(a) <= kLargestAngle && std::abs(b) <= kLargestAngle))
                throw RunError(name + ": the cut of line " + std::to_string(c.line) +
                               " reaches beyond +-3600 degrees, which cannot be drawn");
            // Both ends enter both limits, because a cut may run from its larger angle to its
            // smaller one.
            fr.lo = std::min({fr.lo, a, b});
            fr.hi = std::max({fr.hi, a, b});
            // All samples count towards the top level, also those a long cut's stride leaves out
            // of the curve.
            const Drawn d = drawn(c);
            for (const std::vector<double>* v : {&d.first, &d.second})
                for (double l : *v) fr.top = std::max(fr.top, l);
        }
    // A file whose cuts all lie at one angle would give a span of zero; a single angle of 30 is
    // drawn from 29 to 31 instead.
    if (fr.hi - fr.lo < 1e-6) {
        fr.lo -= 1;
        fr.hi += 1;
    }
    fr.tick = tickStep(fr.hi - fr.lo);
    // The limits move outwards to multiples of the step, so -95 to 85 with step 15 becomes -105 to
    // 90. The 1e-9 stops a limit already on a multiple from being pushed a whole step further by
    // rounding error.
    fr.lo = fr.tick * std::floor(fr.lo / fr.tick + 1e-9);
    fr.hi = fr.tick * std::ceil(fr.hi / fr.tick - 1e-9);
    // Rounded up to the next 10 dB: 13.2 gives 20, and 20 stays 20. When every field is zero the
    // top is still minus infinity, and 0 dB is used.
    fr.top = std::isfinite(fr.top) ? 10 * std::ceil(fr.top / 10 - 1e-9) : 0;

    const double panelHeight = kPanelTop + kPlotHeight + kPanelBottom;
    const std::size_t n = file.frequencies.size();
    svg::Picture pic;
    // The height counts one panel and one gap per frequency, the same advance as in the loop
    // below; the two must change together or the last panels are cut off.
    pic.begin(kWidth, kHeader + static_cast<double>(n) * (panelHeight + kPanelGap) + 8, name + " cuts");
    pic.header(name,
               std::to_string(n) + (n == 1 ? " frequency, " : " frequencies, ") + std::to_string(cuts) +
                   (cuts == 1 ? " cut" : " cuts") + svg::kBetween + componentsText(components) +
                   (mixed ? " (and further kinds)" : ""),
               name + ": TICRA cut file; levels 20 log10 |E| in dB against the cut's angle");
    double top = kHeader;
    for (std::size_t i = 0; i < n; ++i) {
        panel(pic, file.frequencies[i], i, fr, top, name);
        top += panelHeight + kPanelGap;
    }
    pic.end();
    return pic.lines();
}

}  // namespace horn::view
