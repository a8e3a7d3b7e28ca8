/*
 * Turns the sampled cuts of one far field into beamwidths, edge taper, peak cross-polar level and
 * phase centres. Every level goes through levelDb or the same ratio to the co-polar power on the
 * axis of its cut, so the absolute scale of the field drops out. The searches start at the axis
 * sample and walk outwards, and need the angles in ascending order.
 */
#include "pattern_figures.hpp"

#include <cmath>
#include <numbers>

namespace horn::sim {

namespace {

constexpr double kPi = std::numbers::pi;

double dB(double ratio) {
    // The ratio is one of powers, hence 10 log10. Zero and NaN both fail the comparison and give
    // the floor, so log10 never sees them.
    return ratio > 0 ? std::max(10 * std::log10(ratio), kLevelFloorDb) : kLevelFloorDb;
}

double axisPower(const FrequencyField& f, int cut) { return std::norm(f.cuts[cut].co[f.axis()]); }

// |theta| where the level first falls to -level dB going from the axis in
// direction `step` (+1 or -1).
std::optional<double> fallPoint(const FrequencyField& f, int cut, double level, int step) {
    const std::size_t i0 = f.axis();
    double prevTheta = f.thetaDeg[i0], prevLevel = levelDb(f, cut, i0);
    // The index is unsigned: stepping down past sample 0 wraps to a huge value, which the size
    // test ends like running off the upper end.
    for (std::size_t i = i0 + step; i < f.thetaDeg.size(); i += step) {
        const double l = levelDb(f, cut, i);
        if (l <= -level) {
            // With a field on the axis the previous sample lies above -level, so the divisor is
            // positive. For level 3, -2 dB at 4 degrees and -4 dB at 5 degrees give 4 + 1 * 1 / 2
            // = 4.5 degrees.
            const double t = prevTheta + (f.thetaDeg[i] - prevTheta) * (prevLevel + level) / (prevLevel - l);
            return std::abs(t);
        }
        prevTheta = f.thetaDeg[i];
        prevLevel = l;
    }
    return std::nullopt;
}

std::optional<double> beamwidth(const FrequencyField& f, int cut, double level) {
    const std::optional<double> a = fallPoint(f, cut, level, 1), b = fallPoint(f, cut, level, -1);
    // Both sides must reach the level; one side is not doubled to stand for the other.
    if (!a || !b) return std::nullopt;
    return *a + *b;
}

// The level at |theta| = angle on both sides, in dB, their mean.
std::optional<double> levelAt(const FrequencyField& f, int cut, double angle) {
    double sum = 0;
    int sides = 0;
    for (double target : {angle, -angle}) {
        for (std::size_t i = 0; i + 1 < f.thetaDeg.size(); ++i) {
            const double t0 = f.thetaDeg[i], t1 = f.thetaDeg[i + 1];
            if (target < t0 || target > t1) continue;
            const double w = t1 > t0 ? (target - t0) / (t1 - t0) : 0;
            sum += levelDb(f, cut, i) * (1 - w) + levelDb(f, cut, i + 1) * w;
            ++sides;
            // A target that falls on a sample belongs to two intervals; stopping at the first
            // counts its side once.
            break;
        }
    }
    if (sides == 0) return std::nullopt;
    // If the samples cover one side only, that side's level is the result.
    return sum / sides;
}

// Least-squares fit of the unwrapped co-polar phase on theta >= 0 out to
// the -10 dB point: phase = c + k d cos(theta).
std::optional<double> phaseCentre(const FrequencyField& f, int cut, double wavelength) {
    const std::size_t i0 = f.axis();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    double last = std::arg(f.cuts[cut].co[i0]);
    for (std::size_t i = i0; i < f.thetaDeg.size(); ++i) {
        if (levelDb(f, cut, i) < -10) break;
        // arg gives the phase within one turn, so whole turns are added until it lies within pi of
        // the previous sample. This holds only while the true phase moves by less than half a turn
        // between samples.
        double p = std::arg(f.cuts[cut].co[i]);
        while (p - last > kPi) p -= 2 * kPi;
        while (p - last < -kPi) p += 2 * kPi;
        last = p;
        const double x = std::cos(f.thetaDeg[i] * kPi / 180);
        sx += x;
        sy += p;
        sxx += x * x;
        sxy += x * p;
        ++count;
    }
    if (count < 3) return std::nullopt;
    const double det = count * sxx - sx * sx;
    // Written as a negated comparison so that NaN is refused along with samples whose cosines do
    // not differ.
    if (!(det > 1e-300)) return std::nullopt;
    const double slope = (count * sxy - sx * sy) / det;
    // The slope is k d, so dividing by k leaves d: a slope of pi at a wavelength of 30 gives 15.
    return slope / (2 * kPi / wavelength);
}

}  // namespace

double levelDb(const FrequencyField& f, int cut, std::size_t i) {
    const double axis = axisPower(f, cut);
    return axis > 0 ? dB(std::norm(f.cuts[cut].co[i]) / axis) : kLevelFloorDb;
}

double crossLevelDb(const FrequencyField& f, int cut, std::size_t i) {
    const double axis = axisPower(f, cut);
    return axis > 0 ? dB(std::norm(f.cuts[cut].cx[i]) / axis) : kLevelFloorDb;
}

PatternFigures patternFigures(const FrequencyField& f, double wavelength,
                              std::optional<double> edgeAngleDeg) {
    PatternFigures p;
    p.frequencyGHz = f.frequencyGHz;
    p.directivityDbi = dB(f.directivity);
    for (int cut = 0; cut < 3; ++cut) {
        p.beamwidth3[cut] = beamwidth(f, cut, 3);
        p.beamwidth10[cut] = beamwidth(f, cut, 10);
        if (edgeAngleDeg) p.edgeTaperDb[cut] = levelAt(f, cut, *edgeAngleDeg);
    }
    const double axis = axisPower(f, kCut45);
    if (axis > 0) {
        double peak = 0;
        // The whole cut is searched, sidelobes and back included, and squared magnitudes are
        // compared so that one dB call at the end is enough.
        for (const std::complex<double>& c : f.cuts[kCut45].cx) peak = std::max(peak, std::norm(c));
        p.crossPolar45Db = dB(peak / axis);
    }
    p.phaseCentreE = phaseCentre(f, kCutE, wavelength);
    p.phaseCentreH = phaseCentre(f, kCutH, wavelength);
    return p;
}

}  // namespace horn::sim
