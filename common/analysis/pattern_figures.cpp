#include "pattern_figures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace horn::sim {

namespace {

constexpr double kPi = std::numbers::pi;

double dB(double ratio) {
    return ratio > 0 ? std::max(10 * std::log10(ratio), kLevelFloorDb) : kLevelFloorDb;
}

double axisPower(const FrequencyField& f, int cut) { return std::norm(f.cuts[cut].co[f.axis()]); }

// The co-polar levels of a cut (levelDb), each computed once when first
// asked for (the beam's points and the phase centre walk the same samples).
class Levels {
public:
    Levels(const FrequencyField& f, int cut) : f_(f), cut_(cut), db_(f.thetaDeg.size(), kUnknown) {}
    double operator[](std::size_t i) const {
        if (db_[i] == kUnknown) db_[i] = levelDb(f_, cut_, i);
        return db_[i];
    }

private:
    static constexpr double kUnknown = 1e300;  // above any level (0 dB on the axis)
    const FrequencyField& f_;
    int cut_;
    mutable std::vector<double> db_;
};

// |theta| where the level first falls to -level dB going from the axis in
// direction `step` (+1 or -1).
std::optional<double> fallPoint(const FrequencyField& f, const Levels& levels, double level, int step) {
    const std::size_t i0 = f.axis();
    double prevTheta = f.thetaDeg[i0], prevLevel = levels[i0];
    for (std::size_t i = i0 + step; i < f.thetaDeg.size(); i += step) {
        const double l = levels[i];
        if (l <= -level) {
            const double t = prevTheta + (f.thetaDeg[i] - prevTheta) * (prevLevel + level) / (prevLevel - l);
            return std::abs(t);
        }
        prevTheta = f.thetaDeg[i];
        prevLevel = l;
    }
    return std::nullopt;
}

std::optional<double> beamwidth(const FrequencyField& f, const Levels& levels, double level) {
    const std::optional<double> a = fallPoint(f, levels, level, 1), b = fallPoint(f, levels, level, -1);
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
            break;
        }
    }
    if (sides == 0) return std::nullopt;
    return sum / sides;
}

// The unwrapped co-polar phase of a cut at samples first ... last (around
// the axis), unwrapped from the axis outwards; other entries are zero.
std::vector<double> unwrappedPhase(const FrequencyField& f, int cut, std::size_t first, std::size_t last) {
    const std::size_t i0 = f.axis();
    std::vector<double> p(f.thetaDeg.size());
    p[i0] = std::arg(f.cuts[cut].co[i0]);
    auto unwrap = [&](std::size_t i, std::size_t from) {
        double q = std::arg(f.cuts[cut].co[i]);
        while (q - p[from] > kPi) q -= 2 * kPi;
        while (q - p[from] < -kPi) q += 2 * kPi;
        p[i] = q;
    };
    for (std::size_t i = i0 + 1; i <= last; ++i) unwrap(i, i - 1);
    for (std::size_t i = i0; i > first; --i) unwrap(i - 1, i);
    return p;
}

// The cubic through the samples i - 1 ... i + 2 (moved inwards at the ends)
// of a function over `t`, at x: its four Lagrange weights, the same for any
// function sampled there.
struct Cubic {
    std::size_t first;
    double w[4];
    double of(const std::vector<double>& v) const {
        double sum = 0;
        for (std::size_t a = 0; a < 4; ++a) sum += w[a] * v[first + a];
        return sum;
    }
};

Cubic cubicAt(const std::vector<double>& t, std::size_t i, double x) {
    Cubic c{std::min(i > 0 ? i - 1 : 0, t.size() - 4), {}};
    for (std::size_t a = c.first; a < c.first + 4; ++a) {
        double w = 1;
        for (std::size_t b = c.first; b < c.first + 4; ++b)
            if (b != a) w *= (x - t[b]) / (t[a] - t[b]);
        c.w[a - c.first] = w;
    }
    return c;
}

// The phase centre over the beam: the least-squares fit of phase = c + k d
// cos(theta) as an integral over theta from the axis to the -10 dB point
// (interpolated; to 90 degrees when the level never falls that far),
// weighted by the power.  Between samples the phase and the level in dB
// are interpolated by cubics through the four samples around (those on the
// other side of the axis too), each interval integrated by four-point
// Gauss-Legendre, so that the figure depends on the step only through that
// interpolation.
std::optional<double> phaseCentre(const FrequencyField& f, int cut, const Levels& levels, double wavelength) {
    // Four-point Gauss-Legendre on [0, 1] in each interval.
    constexpr double kNodes[4] = {0.069431844202973713, 0.33000947820757187, 0.66999052179242813,
                                  0.93056815579702629};
    constexpr double kWeights[4] = {0.17392742256872692, 0.32607257743127307, 0.32607257743127307,
                                    0.17392742256872692};
    const std::size_t n = f.thetaDeg.size(), i0 = f.axis();
    if (n < 4) return std::nullopt;
    const double end = fallPoint(f, levels, 10, 1).value_or(90);
    // The samples the cubics reach: one before the axis to two beyond the end.
    std::size_t last = i0;
    while (last + 1 < n && f.thetaDeg[last] < end) ++last;
    last = std::min(last + 2, n - 1);
    const std::size_t first = i0 > 0 ? i0 - 1 : 0;
    const std::vector<double> phase = unwrappedPhase(f, cut, first, last);
    std::vector<double> level(n);
    for (std::size_t i = first; i <= last; ++i) level[i] = levels[i];
    double s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (std::size_t i = i0; i + 1 < n && f.thetaDeg[i] < end; ++i) {
        const double t0 = f.thetaDeg[i], h = std::min(f.thetaDeg[i + 1], end) - t0;
        for (int m = 0; m < 4; ++m) {
            const double t = t0 + kNodes[m] * h, x = std::cos(t * kPi / 180);
            const Cubic cubic = cubicAt(f.thetaDeg, i, t);
            const double p = cubic.of(phase);
            const double w = std::pow(10, cubic.of(level) / 10) * h * kWeights[m];
            s += w;
            sx += w * x;
            sxx += w * x * x;
            sy += w * p;
            sxy += w * x * p;
        }
    }
    const double det = s * sxx - sx * sx;
    if (!(det > 0) || !(s > 0)) return std::nullopt;
    const double slope = (s * sxy - sx * sy) / det;
    return slope / (2 * kPi / wavelength);
}

// The phase centre on the axis: the centre of curvature of the phase
// front there, phase(theta) - phase(0) = k d (cos theta - 1) as theta
// tends to 0, from the first two samples beside the axis with a term in
// (cos theta - 1)^2 taken out (exact for a point source).
std::optional<double> axisPhaseCentre(const FrequencyField& f, int cut, double wavelength) {
    const std::size_t i0 = f.axis();
    if (i0 + 2 >= f.thetaDeg.size()) return std::nullopt;
    const std::vector<double> phase = unwrappedPhase(f, cut, i0, i0 + 2);
    const double x1 = std::cos(f.thetaDeg[i0 + 1] * kPi / 180) - 1,
                 x2 = std::cos(f.thetaDeg[i0 + 2] * kPi / 180) - 1;
    const double p1 = phase[i0 + 1] - phase[i0], p2 = phase[i0 + 2] - phase[i0];
    const double det = x1 * x2 * x2 - x2 * x1 * x1;
    if (!(std::abs(det) > 0)) return std::nullopt;
    return (p1 * x2 * x2 - p2 * x1 * x1) / det / (2 * kPi / wavelength);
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

std::optional<double> mainBeamCrossPolar45Db(const FrequencyField& f) {
    const Cut& c = f.cuts[kCut45];
    const double axis = axisPower(f, kCut45);
    if (!(axis > 0) ||
        std::all_of(c.cx.begin(), c.cx.end(), [](const std::complex<double>& x) { return x == 0.0; }))
        return std::nullopt;
    const std::size_t i0 = f.axis(), n = f.thetaDeg.size();
    double peak = std::norm(c.cx[i0]);
    for (const int step : {1, -1})
        for (std::size_t i = i0 + step; i < n && std::abs(f.thetaDeg[i]) <= 90; i += step) {
            peak = std::max(peak, std::norm(c.cx[i]));
            const std::size_t next = i + step;
            if (next < n && levelDb(f, kCut45, i) < -3 && std::norm(c.co[next]) > std::norm(c.co[i])) break;
        }
    return dB(peak / axis);
}

PatternFigures patternFigures(const FrequencyField& f, double wavelength,
                              std::optional<double> edgeAngleDeg) {
    PatternFigures p;
    p.frequencyGHz = f.frequencyGHz;
    p.directivityDbi = dB(f.directivity);
    const std::array<Levels, 3> levels = {Levels(f, 0), Levels(f, 1), Levels(f, 2)};
    for (int cut = 0; cut < 3; ++cut) {
        p.beamwidth3[cut] = beamwidth(f, levels[cut], 3);
        p.beamwidth10[cut] = beamwidth(f, levels[cut], 10);
        if (edgeAngleDeg) p.edgeTaperDb[cut] = levelAt(f, cut, *edgeAngleDeg);
    }
    const double axis = axisPower(f, kCut45);
    const bool anyCross = std::any_of(f.cuts[kCut45].cx.begin(), f.cuts[kCut45].cx.end(),
                                      [](const std::complex<double>& c) { return c != 0.0; });
    if (axis > 0 && anyCross) {
        double peak = 0;
        for (const std::complex<double>& c : f.cuts[kCut45].cx) peak = std::max(peak, std::norm(c));
        p.crossPolar45Db = dB(peak / axis);
    }
    p.phaseCentreE = phaseCentre(f, kCutE, levels[kCutE], wavelength);
    p.phaseCentreH = phaseCentre(f, kCutH, levels[kCutH], wavelength);
    p.axisPhaseCentreE = axisPhaseCentre(f, kCutE, wavelength);
    p.axisPhaseCentreH = axisPhaseCentre(f, kCutH, wavelength);
    return p;
}

}  // namespace horn::sim
