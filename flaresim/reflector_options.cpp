#include "reflector_options.hpp"

#include <cmath>
#include <stdexcept>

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

[[noreturn]] void refuse(const std::string& text, const std::string& reason) {
    usageError(kFlaresim, "--reflector " + text + ": " + reason);
}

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
        if (!(v[0] >= kLowestFOverD && v[0] <= kHighestFOverD))
            refuse(text, "F/D is not from " + plainReal(kLowestFOverD) + " to " + plainReal(kHighestFOverD));
        return Paraboloid::centreFed(v[0]);
    }
    if (v.size() != 3)
        refuse(text, "needs one number (F/D) or three (F,D,CLEARANCE), not " + std::to_string(v.size()));
    if (!(v[0] > 0) || !(v[1] > 0)) refuse(text, "the focal length and the diameter must be above zero");
    if (!(v[2] >= 0)) refuse(text, "the clearance must not be below zero");
    if (!(v[0] / v[1] >= kLowestFOverD && v[0] / v[1] <= kHighestFOverD))
        refuse(text, "F/D is not from " + plainReal(kLowestFOverD) + " to " + plainReal(kHighestFOverD));
    return Paraboloid{v[0], v[1], v[2]};
}

CoPolar copolarValue(const std::string& text) {
    for (const CoPolarName& c : kCoPolarNames)
        if (text == c.name) return c.copolar;
    usageError(kFlaresim, "--copolar " + text + ": not one of x, y, rhcp, lhcp, max");
}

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

std::optional<double> rimHalfAngleDeg(const ReflectorOptions& o) {
    if (!o.dish) return std::nullopt;
    return reflector::rimAngles(*o.dish).halfAngle / kDeg;
}

reflector::FeedPattern feedPattern(const FrequencyField& f, double wavelength) {
    reflector::FeedPattern p;
    p.thetaDeg = f.thetaDeg;
    p.wavelength = wavelength;
    for (const Cut& c : f.cuts) p.cuts.push_back({c.phiDeg, c.co, c.cx});
    return p;
}

std::string addReflectorFigures(const ReflectorOptions& o, const std::string& source, const std::string& unit,
                                const std::vector<reflector::FeedPattern>& patterns,
                                std::vector<std::vector<ExtraFigure>>& extra) {
    if (!o.dish && !o.gaussian) return "";
    extra.assign(patterns.size(), {});
    std::vector<reflector::FeedField> feeds;
    for (const reflector::FeedPattern& p : patterns) feeds.emplace_back(p);
    auto fault = [&](std::size_t i, const std::invalid_argument& e) -> RunError {
        return RunError(source + ": at " + fixed(patterns[i].wavelength, 6, "wavelength") + " " + unit +
                        " wavelength: " + e.what());
    };
    std::string words;
    if (o.dish) {
        const Paraboloid& dish = *o.dish;
        const reflector::RimAngles rim = reflector::rimAngles(dish);
        const CoPolar copolar = o.copolar.value_or(CoPolar::x);
        const double shift = o.focusShift.value_or(0);
        std::vector<reflector::Illumination> band;
        for (std::size_t i = 0; i < feeds.size(); ++i) try {
                band.emplace_back(feeds[i], dish);
            } catch (const std::invalid_argument& e) {
                throw fault(i, e);
            }
        const bool offset = !dish.isCentreFed();
        for (std::size_t i = 0; i < feeds.size(); ++i) {
            const reflector::EdgeFigures edge = reflector::edgeFigures(feeds[i], dish);
            const reflector::Efficiencies e = band[i].efficiencies(copolar, shift);
            std::vector<ExtraFigure>& x = extra[i];
            // A level the field never reaches (zero there) is left at the floor.
            constexpr double kFloorDb = -150;
            x.push_back({"edge_taper_db", edge.taperDb.value_or(kFloorDb), "ET dB"});
            if (offset) {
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
            x.push_back(
                {"best_focus_shift_" + unit, reflector::bestFocusShift({band[i]}, copolar), "dz* " + unit});
        }
        const std::string u = " " + unit;
        words = offset ? "offset paraboloid F " + plainReal(dish.focalLength) + u + ", D " +
                             plainReal(dish.diameter) + u + ", clearance " + plainReal(dish.clearance) + u +
                             ": rim " + fixed(rim.upper / kDeg, 2, "rim angle") + " and " +
                             fixed(rim.lower / kDeg, 2, "rim angle") + " deg, feed tilt " +
                             fixed(rim.feedTilt / kDeg, 2, "feed tilt") + " deg, half-angle " +
                             fixed(rim.halfAngle / kDeg, 2, "rim angle") + " deg"
                       : "paraboloid f/D " + plainReal(dish.focalLength / dish.diameter) +
                             ": rim half-angle " + fixed(rim.halfAngle / kDeg, 2, "rim angle") + " deg";
        for (const CoPolarName& c : kCoPolarNames)
            if (c.copolar == copolar) words += ", co-polar " + std::string(c.name);
        words += ", focus shift " + plainReal(shift) + u + "; best over the band " +
                 fixed(reflector::bestFocusShift(band, copolar), 3, "focus shift") + u;
    }
    if (o.gaussian) {
        for (std::size_t i = 0; i < feeds.size(); ++i) {
            reflector::GaussianFit g;
            try {
                g = reflector::farFieldGaussicity(feeds[i]);
            } catch (const std::invalid_argument& e) {
                throw fault(i, e);
            }
            extra[i].push_back({"gaussicity", g.coupling, "Gauss"});
            extra[i].push_back({"waist_" + unit, g.waist, "w0 " + unit});
            extra[i].push_back({"waist_position_" + unit, g.waistPosition, "z0 " + unit});
        }
        words += std::string(words.empty() ? "" : "; ") +
                 "Gaussian beam of the far field (waist behind the aperture)";
    }
    return words;
}

}  // namespace horn::sim
