/*
 * Turns sampled phi cuts into a field on half cuts that run outwards from the axis, with the
 * quadrature rules to integrate it. The FeedField constructor checks the theta grid, then fills
 * phi_, co_ and cx_ in step, index j meaning the same angle in each. After that the object is only
 * read: at interpolates one half cut through cubicAt, and powerAt and totalPower are built on at.
 */
#include "feed_pattern.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace horn::reflector {

namespace {

// Four-point Gauss-Legendre on [-1, 1].
constexpr double kGaussX[4] = {-0.86113631159405257522, -0.33998104358485626480, 0.33998104358485626480,
                               0.86113631159405257522};
// The weights sum to 2, the length of [-1, 1], so gridNodes scales them by half an interval. Four
// points are exact up to degree 7, which covers the square of a cubic.
constexpr double kGaussW[4] = {0.34785484513482019262, 0.65214515486517980738, 0.65214515486517980738,
                               0.34785484513482019262};

// Angles closer than this (radians) are the same angle.
constexpr double kSameAngle = 1e-9;

struct HalfCut {
    double phi;  // radians, [0, 2 pi)
    std::vector<Complex> co, cx;
};

// Brings an angle into [0, 2 pi): -90 degrees becomes 270. A value within kSameAngle below 2 pi
// becomes 0, so that it sorts beside its equals at 0.
double wrapped(double phi) {
    double p = std::fmod(phi, 2 * kPi);
    if (p < 0) p += 2 * kPi;
    if (p > 2 * kPi - kSameAngle) p = 0;
    return p;
}

// The samples of one side of a cut, from the axis outwards (zero where that
// side is shorter than `count`).
std::vector<Complex> side(const std::vector<Complex>& v, std::size_t axis, int direction, std::size_t count) {
    std::vector<Complex> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (direction > 0 && axis + i < v.size()) out[i] = v[axis + i];
        if (direction < 0 && i <= axis) out[i] = v[axis - i];
    }
    return out;
}

}  // namespace

std::vector<Node> gridNodes(double a, double b, double x0, double h) {
    std::vector<Node> nodes;
    if (!(b > a) || !(h > 0)) return nodes;
    // For a = 0, b = 2.5, x0 = 0 and h = 1 the intervals are [0, 1], [1, 2] and the clipped [2,
    // 2.5], giving 12 nodes in ascending order.
    const long first = static_cast<long>(std::floor((a - x0) / h));
    const long last = static_cast<long>(std::ceil((b - x0) / h));
    for (long k = first; k < last; ++k) {
        const double lo = std::max(a, x0 + static_cast<double>(k) * h);
        const double hi = std::min(b, x0 + static_cast<double>(k + 1) * h);
        if (!(hi > lo)) continue;
        const double mid = (lo + hi) / 2, half = (hi - lo) / 2;
        for (int g = 0; g < 4; ++g) nodes.emplace_back(mid + half * kGaussX[g], half * kGaussW[g]);
    }
    return nodes;
}

Complex cubicAt(const std::vector<Complex>& y, double x0, double h, double x) {
    const std::size_t n = y.size();
    if (n == 0) return 0.0;
    const double t = (x - x0) / h;
    const double last = static_cast<double>(n - 1);
    if (t < -1e-9 || t > last + 1e-9) return 0.0;
    if (n == 1) return y[0];
    const std::size_t points = std::min<std::size_t>(n, 4);
    const long i = static_cast<long>(std::floor(std::clamp(t, 0.0, last)));
    // The window starts one sample before the interval of x and is pushed inwards at the ends:
    // with ten samples, t = 4.3 uses samples 3 to 6 and t = 9 uses 6 to 9.
    const std::size_t start =
        static_cast<std::size_t>(std::clamp<long>(i - 1, 0, static_cast<long>(n - points)));
    Complex sum = 0.0;
    for (std::size_t a = 0; a < points; ++a) {
        double w = 1;
        for (std::size_t b = 0; b < points; ++b)
            if (b != a)
                w *= (t - static_cast<double>(start + b)) / (static_cast<double>(a) - static_cast<double>(b));
        sum += w * y[start + a];
    }
    return sum;
}

FeedField::FeedField(const FeedPattern& p) : wavelength_(p.wavelength) {
    const std::vector<double>& t = p.thetaDeg;
    if (p.cuts.empty()) throw std::invalid_argument("no cut");
    if (t.size() < 2) throw std::invalid_argument("fewer than two theta samples");
    const double h = t[1] - t[0];
    if (!(h > 0)) throw std::invalid_argument("theta does not increase");
    std::size_t axis = t.size();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i > 0 && std::abs(t[i] - t[i - 1] - h) > 1e-6 * h)
            throw std::invalid_argument("theta not in equal steps");
        if (std::abs(t[i]) < 1e-6 * h) axis = i;
    }
    if (axis == t.size()) throw std::invalid_argument("no sample on the axis (theta = 0)");
    for (const PatternCut& c : p.cuts)
        if (c.co.size() != t.size() || c.cx.size() != t.size())
            throw std::invalid_argument("a cut whose length is not that of the theta grid");
    step_ = h * kDeg;
    count_ = std::max(t.size() - axis, axis + 1);
    const bool twoSided = axis > 0;

    bor1_ = p.cuts.size() == 3;
    // The cuts must come in the order 0, 45, 90; any other order takes the general path below.
    for (std::size_t k = 0; k < p.cuts.size() && bor1_; ++k)
        bor1_ = std::abs(p.cuts[k].phiDeg - 45.0 * static_cast<double>(k)) < 1e-9;
    if (bor1_) {
        // A, B and C, each the mean of both sides where both are sampled.
        auto mean = [&](const std::vector<Complex>& v) {
            std::vector<Complex> plus = side(v, axis, 1, count_);
            if (!twoSided) return plus;
            const std::vector<Complex> minus = side(v, axis, -1, count_);
            for (std::size_t i = 0; i < count_; ++i) {
                const bool both = axis + i < v.size() && i <= axis;
                plus[i] = both ? (plus[i] + minus[i]) / 2.0 : plus[i] + minus[i];
            }
            return plus;
        };
        const std::vector<Complex> a = mean(p.cuts[0].co), b = mean(p.cuts[2].co), c = mean(p.cuts[1].cx);
        for (int j = 0; j < kBor1PhiPoints; ++j) {
            const double phi = 2 * kPi * j / kBor1PhiPoints;
            phi_.emplace_back(phi, 2 * kPi / kBor1PhiPoints);
            std::vector<Complex> co(count_), cx(count_);
            for (std::size_t i = 0; i < count_; ++i) {
                // At phi = 0 this gives a and at 90 degrees b, while cx reaches c at 45 degrees,
                // so the averaged cuts are reproduced.
                co[i] = (a[i] + b[i]) / 2.0 + (a[i] - b[i]) / 2.0 * std::cos(2 * phi);
                cx[i] = c[i] * std::sin(2 * phi);
            }
            co_.push_back(std::move(co));
            cx_.push_back(std::move(cx));
        }
        return;
    }

    std::vector<HalfCut> halves;
    bool beyondHalfTurn = false;
    for (const PatternCut& c : p.cuts) {
        const double phi = wrapped(c.phiDeg * kDeg);
        beyondHalfTurn = beyondHalfTurn || phi > kPi + kSameAngle;
        halves.push_back({phi, side(c.co, axis, 1, count_), side(c.cx, axis, 1, count_)});
        if (twoSided)
            halves.push_back(
                {wrapped(phi + kPi), side(c.co, axis, -1, count_), side(c.cx, axis, -1, count_)});
    }
    if (!twoSided && !beyondHalfTurn) {
        // One-sided cuts at 0 and 90 degrees become half cuts at 0, 90, 180 and 270. The count n
        // is fixed first because halves grows in the loop.
        const std::size_t n = halves.size();
        for (std::size_t k = 0; k < n; ++k)
            halves.push_back({wrapped(halves[k].phi + kPi), halves[k].co, halves[k].cx});
    }
    // Equal angles keep their input order, so the first one given survives the removal of
    // duplicates below.
    std::stable_sort(halves.begin(), halves.end(),
                     [](const HalfCut& x, const HalfCut& y) { return x.phi < y.phi; });
    std::vector<HalfCut> kept;
    for (HalfCut& hc : halves)
        if (kept.empty() || hc.phi - kept.back().phi > kSameAngle) kept.push_back(std::move(hc));
    if (kept.size() > 1 && kept.front().phi + 2 * kPi - kept.back().phi <= kSameAngle) kept.pop_back();
    const std::size_t n = kept.size();
    for (std::size_t j = 0; j < n; ++j) {
        // Each weight is half the sum of the gaps on either side, so the weights add up to 2 pi.
        // Half cuts at 0, 30, 180 and 210 degrees have gaps of 30 and 150 beside them and get 90
        // degrees each.
        const double prev = j == 0 ? kept[0].phi + 2 * kPi - kept[n - 1].phi : kept[j].phi - kept[j - 1].phi;
        const double next = j + 1 == n ? kept[0].phi + 2 * kPi - kept[j].phi : kept[j + 1].phi - kept[j].phi;
        phi_.emplace_back(kept[j].phi, n == 1 ? 2 * kPi : (prev + next) / 2);
        co_.push_back(std::move(kept[j].co));
        cx_.push_back(std::move(kept[j].cx));
    }
}

std::array<Complex, 2> FeedField::at(double theta, std::size_t j) const {
    return {cubicAt(co_[j], 0, step_, theta), cubicAt(cx_[j], 0, step_, theta)};
}

double FeedField::powerAt(double theta, double phi) const {
    auto power = [&](std::size_t j) {
        const std::array<Complex, 2> g = at(theta, j);
        return std::norm(g[0]) + std::norm(g[1]);
    };
    const std::size_t n = phi_.size();
    phi = wrapped(phi);
    std::size_t j = 0;
    while (j + 1 < n && phi_[j + 1].first <= phi) ++j;
    const std::size_t next = j + 1 == n ? 0 : j + 1;
    double gap = phi_[next].first - phi_[j].first;
    // Past the last angle the neighbour is the first one again: with half cuts at 0, 90, 180 and
    // 270 degrees and phi = 300, the raw gap of -270 becomes 90 and w is 30 / 90.
    if (gap <= 0) gap += 2 * kPi;
    double offset = phi - phi_[j].first;
    if (offset < 0) offset += 2 * kPi;
    const double w = n == 1 ? 0 : offset / gap;
    return power(j) * (1 - w) + power(next) * w;
}

// On the axis all phi are one direction, so the first angle of the rule stands for the rest.
double FeedField::axisPower() const { return std::norm(co_[0][0]) + std::norm(cx_[0][0]); }

double FeedField::totalPower() const {
    double sum = 0;
    // The nodes stop at the last sample, beyond which the field is zero. A unit co field with no
    // cx, sampled to 180 degrees, sums to about 4 pi.
    const std::vector<Node> thetas = gridNodes(0, thetaMax(), 0, step_);
    for (std::size_t j = 0; j < phi_.size(); ++j)
        for (const auto& [theta, w] : thetas) {
            const std::array<Complex, 2> g = at(theta, j);
            sum += phi_[j].second * w * std::sin(theta) * (std::norm(g[0]) + std::norm(g[1]));
        }
    return sum;
}

}  // namespace horn::reflector
