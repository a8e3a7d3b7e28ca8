/*
 * Turns the texts of the dish and Gaussian-beam options into values, refuses combinations that
 * contradict each other, and computes the figures they ask for. The parsed values travel in a
 * ReflectorOptions, which ReflectorFigures copies. For each frequency, add() takes a pattern such
 * as feedPattern() builds, appends figures to the caller's list and keeps a phase profile in
 * band_. words() reads band_ for the best focus, so it has to follow the last add(). Wrong option
 * text ends in a usage error, a pattern the numerics reject in a RunError.
 */
#include "reflector_options.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "command_line.hpp"
#include "flaresim.hpp"
#include "numform.hpp"
#include "svg_writer.hpp"
#include "tor_reader.hpp"

namespace horn::sim {

namespace {

using reflector::CoPolar;
using reflector::kDeg;
using reflector::Paraboloid;

// One table serves both directions, text to value in copolarValue() and value to text in words(),
// so the heading shows the spelling the option takes. The refusal in copolarValue() lists the
// names by hand and has to change with the rows.
struct CoPolarName {
    const char* name;
    CoPolar copolar;
};
constexpr CoPolarName kCoPolarNames[] = {{"x", CoPolar::x},
                                         {"y", CoPolar::y},
                                         {"rhcp", CoPolar::rhcp},
                                         {"lhcp", CoPolar::lhcp},
                                         {"max", CoPolar::max}};

// The f/D range taken: from a dish seen at nearly 180 degrees to a flat one.
constexpr double kLowestFOverD = 0.05, kHighestFOverD = 100;

std::string fixed(double v, int decimals, const char* what) { return svg::fixedText(v, decimals, what); }

// Being noreturn lets reflectorValue() use the checked values straight after a refusal, with no
// else branch.
[[noreturn]] void refuse(const std::string& text, const std::string& reason) {
    usageError(kFlaresim, "--reflector " + text + ": " + reason);
}

// Starts with one empty field, so n commas give n + 1 fields: "300,400" gives two, "300,,5" three
// with an empty middle one, and an empty text a single empty field.
std::vector<std::string> commaFields(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text)
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    return out;
}

}  // namespace

// The number of fields chooses the form: one is F/D, three are F,D,CLEARANCE. Every field is
// parsed before they are counted, so "300,x" is refused for its x and not for having two fields.
Paraboloid reflectorValue(const std::string& text) {
    const std::vector<std::string> f = commaFields(text);
    std::vector<double> v;
    for (const std::string& s : f) {
        const std::optional<double> n = tor::number(s);
        if (!n)
            refuse(text,
                   "needs F/D, or F,D,CLEARANCE (focal length, projected diameter, the lower rim's "
                   "distance from the axis)");
        v.push_back(*n);
    }
    if (v.size() == 1) {
        // Written as a negated "inside the range" so that a NaN, which fails every comparison, is
        // refused too. Both limits are themselves accepted.
        if (!(v[0] >= kLowestFOverD && v[0] <= kHighestFOverD))
            refuse(text, "F/D is not from " + plainReal(kLowestFOverD) + " to " + plainReal(kHighestFOverD));
        return Paraboloid::centreFed(v[0]);
    }
    if (v.size() != 3)
        refuse(text, "needs one number (F/D) or three (F,D,CLEARANCE), not " + std::to_string(v.size()));
    // Has to come before the ratio below, which divides by the diameter.
    if (!(v[0] > 0) || !(v[1] > 0)) refuse(text, "the focal length and the diameter must be above zero");
    if (!(v[2] >= 0)) refuse(text, "the clearance must not be below zero");
    // The same limits as for a bare F/D, applied to the quotient: "300,400,50" gives 0.75 and
    // passes.
    if (!(v[0] / v[1] >= kLowestFOverD && v[0] / v[1] <= kHighestFOverD))
        refuse(text, "F/D is not from " + plainReal(kLowestFOverD) + " to " + plainReal(kHighestFOverD));
    return Paraboloid{v[0], v[1], v[2]};
}

CoPolar copolarValue(const std::string& text) {
    for (const CoPolarName& c : kCoPolarNames)
        if (text == c.name) return c.copolar;
    usageError(kFlaresim, "--copolar " + text + ": not one of x, y, rhcp, lhcp, max");
}

// Either sign and any size is accepted; only text that is no number is refused.
double focusShiftValue(const std::string& text) {
    const std::optional<double> v = tor::number(text);
    if (!v) usageError(kFlaresim, "--focus-shift " + text + ": not a number (a length, the file's unit)");
    return *v;
}

void checkReflectorOptions(const ReflectorOptions& o, bool edgeAngleGiven) {
    if (!o.dish && (o.focusShift || o.copolar))
        usageError(kFlaresim, "--focus-shift and --copolar belong to --reflector");
    if (o.dish && edgeAngleGiven)
        usageError(kFlaresim, "--edge-angle and --reflector both give the edge angle: give one");
}

// The numerics work in radians, and dividing by kDeg gives degrees. An f/D of 0.4 yields 64.01.
std::optional<double> rimHalfAngleDeg(const ReflectorOptions& o) {
    if (!o.dish) return std::nullopt;
    return reflector::rimAngles(*o.dish).halfAngle / kDeg;
}

reflector::FeedPattern feedPattern(const FrequencyField& f, double wavelength) {
    reflector::FeedPattern p;
    p.thetaDeg = f.thetaDeg;
    p.wavelength = wavelength;
    // The planes of --phi-cuts when the run has them, else the three.
    if (!f.phiCuts.empty())
        for (const Cut& c : f.phiCuts) p.cuts.push_back({c.phiDeg, c.co, c.cx});
    else
        for (const Cut& c : f.cuts) p.cuts.push_back({c.phiDeg, c.co, c.cx});
    return p;
}

ReflectorFigures::ReflectorFigures(const ReflectorOptions& options, std::string source, std::string unit)
    : options_(options), source_(std::move(source)), unit_(std::move(unit)) {}

// Which figures are appended depends on the options and the dish alone, not on the field, and this
// keeps the columns equal from one frequency to the next.
void ReflectorFigures::add(const reflector::FeedPattern& pattern, double frequencyGHz,
                           std::vector<ExtraFigure>& x) {
    if (!asked()) return;
    try {
        // Built inside the try so that a pattern refused on construction is also reported with its
        // source and frequency.
        const reflector::FeedField feed(pattern);
        if (options_.dish) {
            const Paraboloid& dish = *options_.dish;
            const CoPolar copolar = options_.copolar.value_or(CoPolar::x);
            const reflector::Illumination lit(feed, dish);
            const reflector::EdgeFigures edge = reflector::edgeFigures(feed, dish);
            // Evaluated at the focus shift the user gave, or at zero; the best focus found below
            // does not feed back into the efficiencies.
            const reflector::Efficiencies e = lit.efficiencies(copolar, options_.focusShift.value_or(0));
            // A level the field never reaches (zero there) is left at the floor.
            constexpr double kFloorDb = -150;
            // A missing level is replaced by the floor and not left out, since a skipped entry
            // would change the list of figures at that frequency.
            x.push_back({"edge_taper_db", edge.taperDb.value_or(kFloorDb), "ET dB"});
            if (!dish.isCentreFed()) {
                x.push_back(
                    {"edge_illumination_upper_db", edge.illuminationUpperDb.value_or(kFloorDb), "EI up dB"});
                x.push_back(
                    {"edge_illumination_lower_db", edge.illuminationLowerDb.value_or(kFloorDb), "EI lo dB"});
            } else {
                // The mean round the rim, the space loss the same all round.
                x.push_back({"edge_illumination_db",
                             edge.taperDb ? *edge.taperDb + reflector::spaceLossUpperDb(dish) : kFloorDb,
                             "EI dB"});
            }
            x.push_back({"spillover_efficiency", e.spillover, "eta sp"});
            x.push_back({"illumination_efficiency", e.illumination, "eta ill"});
            x.push_back({"phase_efficiency", e.phase, "eta ph"});
            x.push_back({"polarisation_efficiency", e.polarisation, "eta pol"});
            x.push_back({"aperture_efficiency", e.aperture, "eta ap"});
            band_.push_back(lit.phaseProfile(copolar));
            // A list holding just the profile stored above gives this frequency's own best focus;
            // words() passes the whole of band_ to the same function for the common one.
            x.push_back({"best_focus_shift_" + unit_, reflector::bestFocusShift({band_.back()}, copolar),
                         "dz* " + unit_});
        }
        // Independent of the dish: --gaussian may stand alone or add its three figures after those
        // of the reflector.
        if (options_.gaussian) {
            const reflector::GaussianFit g = reflector::farFieldGaussicity(feed);
            x.push_back({"gaussicity", g.coupling, "Gauss"});
            x.push_back({"waist_" + unit_, g.waist, "w0 " + unit_});
            x.push_back({"waist_position_" + unit_, g.waistPosition, "z0 " + unit_});
        }
    } catch (const std::invalid_argument& e) {
        throw RunError(source_ + ": at " + plainReal(frequencyGHz) + " GHz: " + e.what());
    }
}

std::string ReflectorFigures::words() const {
    std::string words;
    if (options_.dish) {
        const Paraboloid& dish = *options_.dish;
        const reflector::RimAngles rim = reflector::rimAngles(dish);
        const CoPolar copolar = options_.copolar.value_or(CoPolar::x);
        const std::string u = " " + unit_;
        // A centre-fed dish may have been given as a bare F/D, so its heading states the ratio and
        // no lengths.
        words = !dish.isCentreFed()
                    ? "offset paraboloid F " + plainReal(dish.focalLength) + u + ", D " +
                          plainReal(dish.diameter) + u + ", clearance " + plainReal(dish.clearance) + u +
                          ": rim " + fixed(rim.upper / kDeg, 2, "rim angle") + " and " +
                          fixed(rim.lower / kDeg, 2, "rim angle") + " deg, feed tilt " +
                          fixed(rim.feedTilt / kDeg, 2, "feed tilt") + " deg, half-angle " +
                          fixed(rim.halfAngle / kDeg, 2, "rim angle") + " deg"
                    : "paraboloid f/D " + plainReal(dish.focalLength / dish.diameter) + ": rim half-angle " +
                          fixed(rim.halfAngle / kDeg, 2, "rim angle") + " deg";
        for (const CoPolarName& c : kCoPolarNames)
            if (c.copolar == copolar) words += ", co-polar " + std::string(c.name);
        // Shows the shift applied beside the best one, to three decimals. The test finds the
        // number by the words "best over the band " and the space after it, so a new wording has
        // to be matched there.
        words += ", focus shift " + plainReal(options_.focusShift.value_or(0)) + u + "; best over the band " +
                 fixed(reflector::bestFocusShift(band_, copolar), 3, "focus shift") + u;
    }
    if (options_.gaussian)
        words += std::string(words.empty() ? "" : "; ") +
                 "Gaussian beam of the far field (waist behind the aperture)";
    return words;
}

}  // namespace horn::sim
