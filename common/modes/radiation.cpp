#include "radiation.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace horn::modes {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kJ0Root = 2.4048255576957728;
// Closer than this (relative, in the squares) to the mode's own wavenumber
// the transform is integrated.
constexpr double kNearSingular = 1e-4;

// The C library's jn (recurrences from its j0 and j1): several times as
// fast as std::cyl_bessel_j, and within 1e-13 of it at orders 0 to 3.
double jn(int n, double x) { return ::jn(n, x); }

// int_0^a rho J_n(p rho) J_n(u rho) d rho by quadrature.
double lommelQuadrature(int n, double p, double u, double a) {
    const int points = 32 + 2 * static_cast<int>(std::ceil((p + u) * a));
    GaussRule own;
    const GaussRule& rule = gaussRule(points, own);
    const std::vector<double>&t = rule.t, &w = rule.w;
    double s = 0;
    for (int i = 0; i < points; ++i) {
        const double r = t[i] * a;
        s += w[i] * a * r * jn(n, p * r) * jn(n, u * r);
    }
    return s;
}

// The power of two that brings the largest part of the amplitudes into
// [1, 2): the pattern's shape and the directivity do not depend on the
// amplitudes' size, and a wave that decayed to 1e-164 on its way to the
// aperture would radiate a power below the smallest double (its
// directivity the infinite ratio of the two).  Scaling by a power of two
// changes no digit otherwise.  Throws std::invalid_argument where the
// amplitudes are all 0 or one is not finite.
double unitScale(const std::vector<cplx>& a) {
    double largest = 0;
    for (const cplx& x : a) largest = std::max({largest, std::abs(x.real()), std::abs(x.imag())});
    if (!std::isfinite(largest)) throw std::invalid_argument("an amplitude in the aperture is not finite");
    if (!(largest > 0)) throw std::invalid_argument("no wave reaches the aperture (all its modes are 0)");
    return std::ldexp(1.0, -std::ilogb(largest));
}

}  // namespace

void gaussLegendre(int n, std::vector<double>& t, std::vector<double>& w) {
    t.assign(n, 0);
    w.assign(n, 0);
    for (int i = 0; i < (n + 1) / 2; ++i) {
        double x = std::cos(kPi * (i + 0.75) / (n + 0.5));
        double dp = 0;
        for (int iter = 0; iter < 100; ++iter) {
            double p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1);
            const double dx = p1 / dp;
            x -= dx;
            if (std::abs(dx) < 1e-16) break;
        }
        t[i] = 0.5 * (1 - x);
        t[n - 1 - i] = 0.5 * (1 + x);
        w[i] = w[n - 1 - i] = 1 / ((1 - x * x) * dp * dp);
    }
}

const GaussRule& gaussRule(int points, GaussRule& own) {
    if (points > kMostCachedPoints) {
        gaussLegendre(points, own.t, own.w);
        return own;
    }
    static std::mutex lock;
    static std::map<int, GaussRule> rules;  // elements stay where they are when others are added
    const std::lock_guard<std::mutex> hold(lock);
    auto at = rules.find(points);
    if (at == rules.end()) {
        GaussRule rule;
        gaussLegendre(points, rule.t, rule.w);
        at = rules.emplace(points, std::move(rule)).first;
    }
    return at->second;
}

ApertureRadiation::ApertureRadiation(const GuideModes& ap, const std::vector<cplx>& forward, double k)
    : a_(ap.radius), k_(k) {
    for (const Mode& md : ap.modes)
        if (md.x <= 0) throw std::invalid_argument("no modes");
    if (static_cast<int>(forward.size()) != ap.size())
        throw std::invalid_argument("amplitudes of another count than the aperture's modes");
    const double unit = unitScale(forward);
    for (int i = 0; i < ap.size(); ++i) {
        const Mode& md = ap.modes[i];
        Term t;
        t.p = md.x / a_;
        t.sign = md.te ? 1 : -1;
        t.coefficient = forward[i] * unit * ap.rootZ[i] / std::sqrt(md.norm);
        t.zeta = 1.0 / (ap.rootZ[i] * ap.rootZ[i]);
        t.j0 = jn(0, md.x);
        t.j0d = -jn(1, md.x);
        t.j2 = jn(2, md.x);
        t.j2d = (jn(1, md.x) - jn(3, md.x)) / 2;
        terms_.push_back(t);
    }
    // The radiated power: pi int_0^pi (|a|^2 + |b|^2) sin theta d theta.
    if (!(k * a_ <= kMostApertureKa))
        throw std::invalid_argument("an aperture too large to radiate (ka above " +
                                    std::to_string(static_cast<int>(kMostApertureKa)) + ")");
    const int points = 64 + 4 * static_cast<int>(std::ceil(k * a_));
    GaussRule own;
    const GaussRule& rule = gaussRule(points, own);
    const std::vector<double>&t = rule.t, &w = rule.w;
    for (int i = 0; i < points; ++i) {
        const double theta = t[i] * kPi;
        const PatternSample s = unscaled(theta);
        power_ += kPi * kPi * w[i] * (std::norm(s.a) + std::norm(s.b)) * std::sin(theta);
    }
    if (!(power_ > 0 && std::isfinite(power_))) throw std::runtime_error("the aperture radiates no power");
    scale_ = std::sqrt(4 * kPi / power_);
    power_ /= unit * unit;  // of the amplitudes given
}

ApertureRadiation::Sums ApertureRadiation::sums(double u) const {
    const double ua = u * a_;
    const double j0 = jn(0, ua), j0d = -jn(1, ua), j2 = jn(2, ua), j2d = (jn(1, ua) - jn(3, ua)) / 2;
    Sums s{0.0, 0.0, 0.0, 0.0};
    for (const Term& t : terms_) {
        const double d = t.p * t.p - u * u;
        double l0, l2;
        if (std::abs(d) < kNearSingular * t.p * t.p) {
            l0 = lommelQuadrature(0, t.p, u, a_);
            l2 = lommelQuadrature(2, t.p, u, a_);
        } else {
            l0 = a_ * (u * t.j0 * j0d - t.p * t.j0d * j0) / d;
            l2 = a_ * (u * t.j2 * j2d - t.p * t.j2d * j2) / d;
        }
        const double a0 = t.p * l0, a2 = t.sign * t.p * l2;
        const cplx minus = t.coefficient * kPi * (a0 - a2), plus = t.coefficient * kPi * (a0 + a2);
        s.a0 += minus;
        s.a1 += t.zeta * minus;
        s.b0 += plus;
        s.b1 += t.zeta * plus;
    }
    return s;
}

PatternSample ApertureRadiation::unscaled(double theta) const {
    const Sums s = sums(k_ * std::abs(std::sin(theta)));
    const double c = std::cos(theta);
    return {s.a0 + c * s.a1, c * s.b0 + s.b1};
}

PatternSample ApertureRadiation::at(double theta) const {
    PatternSample s = unscaled(theta);
    s.a *= scale_;
    s.b *= scale_;
    return s;
}

std::vector<PatternSample> ApertureRadiation::atDegrees(const std::vector<double>& thetaDeg) const {
    std::map<double, Sums> made;  // by the angle folded into [0, 90] degrees
    std::vector<PatternSample> out;
    for (double t : thetaDeg) {
        double folded = std::fmod(std::abs(t), 360.0);
        if (folded > 180) folded = 360 - folded;
        if (folded > 90) folded = 180 - folded;
        auto it = made.find(folded);
        if (it == made.end()) it = made.emplace(folded, sums(k_ * std::sin(folded * kPi / 180))).first;
        const double c = std::cos(t * kPi / 180);
        out.push_back(
            {scale_ * (it->second.a0 + c * it->second.a1), scale_ * (c * it->second.b0 + it->second.b1)});
    }
    return out;
}

double ApertureRadiation::directivity() const { return std::norm(at(0).a); }

double he11Purity(const GuideModes& ap, const std::vector<cplx>& forward) {
    const double a = ap.radius, c = kJ0Root / a;
    cplx overlap = 0;
    double field = 0;
    const double unit = unitScale(forward);
    for (int i = 0; i < ap.size(); ++i) {
        const Mode& md = ap.modes[i];
        const cplx e = forward[i] * unit * ap.rootZ[i];  // coefficient of the unit-norm mode, scaled
        field += std::norm(e);
        const double p = md.x / a, d = p * p - c * c;
        const double l0 =
            std::abs(d) < kNearSingular * p * p
                ? lommelQuadrature(0, p, c, a)
                : a * (c * jn(0, md.x) * -jn(1, kJ0Root) + p * jn(1, md.x) * jn(0, kJ0Root)) / d;
        overlap += e * kPi * p * l0 / std::sqrt(md.norm);
    }
    const double he = kPi * a * a * std::pow(jn(1, kJ0Root), 2);
    return field > 0 ? std::norm(overlap) / (field * he) : 0;
}

}  // namespace horn::modes
