#include "coaxial.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "radiation.hpp"

namespace horn::modes {

namespace {

constexpr double kPi = std::numbers::pi;
// Scan steps per spacing of the roots; roots to this relative width.
constexpr double kStepsPerSpacing = 16;
constexpr double kRootWidth = 1e-15;
// Closer than this (relative) the closed-form coupling is replaced by
// quadrature.
constexpr double kNearWavenumbers = 1e-6;

// The C library's jn and yn (recurrences from its j0, j1, y0, y1): several
// times as fast as std::cyl_bessel_j and std::cyl_neumann, and within
// 1e-13 of them at the orders 0 to 2 of these modes.
double jm(int m, double x) { return ::jn(m, x); }
double ym(int m, double x) { return ::yn(m, x); }
double jmd(int m, double x) { return m == 0 ? -jm(1, x) : (jm(m - 1, x) - jm(m + 1, x)) / 2; }
double ymd(int m, double x) { return m == 0 ? -ym(1, x) : (ym(m - 1, x) - ym(m + 1, x)) / 2; }

}  // namespace

// At order 1, the only one a horn excited in TE11 or TM11 has, from two or
// three library calls where jm and jmd take four: the order-2 function by
// the recurrence (2 / x) Z_1 - Z_0, which yn takes everywhere and jn from 2
// on, with the same operations, so that the values are theirs to the bit.
BesselValue cylinderJ(int m, double x) {
    if (m != 1) return {jm(m, x), jmd(m, x)};
    const double j0 = ::j0(x), j1 = ::j1(x);
    const double j2 = x >= 2 ? j1 * (2.0 / x) - j0 : ::jn(2, x);
    return {j1, (j0 - j2) / 2};
}

BesselValue cylinderY(int m, double x) {
    if (m != 1 || !(x > 0)) return {ym(m, x), ymd(m, x)};
    const double y0 = ::y0(x), y1 = ::y1(x);
    const double y2 = (2.0 / x) * y1 - y0;
    return {y1, (y0 - y2) / 2};
}

namespace {

struct Cylinder {
    double z, zd;  // Z(x), Z'(x)
};

Cylinder cylinder(int m, const RegionMode& md, double x) {
    const BesselValue j = cylinderJ(m, x);
    if (md.cy == 0) return {md.cj * j.v, md.cj * j.d};
    const BesselValue y = cylinderY(m, x);
    return {md.cj * j.v + md.cy * y.v, md.cj * j.d + md.cy * y.d};
}

double normOf(int m, const RegionMode& md, const Region& r) {
    auto term = [&](double rho) {
        const double x = md.p * rho;
        const Cylinder c = cylinder(m, md, x);
        return md.te ? (x * x - m * m) * c.z * c.z : x * x * c.zd * c.zd;
    };
    return kPi / 2 * (term(r.outer) - (r.disc() ? 0.0 : term(r.inner)));
}

// The values of both cross products at one wavenumber.
struct Crosses {
    double te, tm;
};

Crosses crosses(int m, double a, double b, double p) {
    const BesselValue ja = cylinderJ(m, p * a), jb = cylinderJ(m, p * b);
    const BesselValue ya = cylinderY(m, p * a), yb = cylinderY(m, p * b);
    return {ja.d * yb.d - jb.d * ya.d, ja.v * yb.v - jb.v * ya.v};
}

struct Cutoffs {
    std::vector<double> te, tm;
};

// The root in [lo, hi] (where f(lo) and f(hi) differ in sign) by
// bisection to the relative width kRootWidth.  (Led by Brent's method,
// evaluating f only at the midpoints near its root, it took half the
// evaluations, but where f's rounding decides its sign over more than the
// width trusted, in annuli only 1e-5 of their radius wide or less, the
// root moved in its last digits, and ill-conditioned fuzzed walls through
// such annuli came out up to 4.9e-6 over their power: the root is
// bisection's, to the bit.)
template <class F>
double bracketedRoot(F f, double lo, double hi, double flo) {
    while (hi - lo > kRootWidth * hi) {
        const double mid = (lo + hi) / 2, fm = f(mid);
        if (fm == 0) lo = hi = mid;
        if ((fm < 0) == (flo < 0)) {
            lo = mid;
            flo = fm;
        } else {
            hi = mid;
        }
    }
    return (lo + hi) / 2;
}

// The TE and TM cut-offs below pMax by one scan (both kinds step alike, and
// the four cylinder functions of a step give both cross products): a step
// of a part of the spacing from 1e-3 / b on.  Up to one and a half times
// 2 m / (a + b) (the first TE root lies near 2 m / (a + b), between 0.9
// and 1.03 times it for order 1; the next roots are above pi / (b - a) and
// above 3 / b) a part of the smaller of the two; above it a part of the
// spacing.  No root lies below the least of the Rayleigh quotient
//   int rho (Z'^2 + m^2 Z^2 / rho^2) / int rho Z^2  >  m^2 / b^2:
// the steps below m / b are taken without evaluating anything.  With
// firstTe, should no TE root lie below pMax, the steps go on (from the last
// before pMax) to the first TE root, up to (m + 2) / b + pi / (b - a).
Cutoffs cutoffs(int m, double a, double b, double pMax, bool firstTe) {
    if (!(a > 0 && b > a)) throw std::invalid_argument("an annulus without width");
    const double spacing = kPi / (b - a);
    const double first = 2.0 * std::max(m, 1) / (a + b);
    auto stepAt = [&](double p) {
        return (p < 1.5 * first ? std::min(spacing, first) : spacing) / kStepsPerSpacing;
    };
    auto te = [&](double x) { return crosses(m, a, b, x).te; };
    auto tm = [&](double x) { return jm(m, x * a) * ym(m, x * b) - jm(m, x * b) * ym(m, x * a); };
    Cutoffs out;
    // One scan from p up to end: the roots of the kinds asked for; the
    // last step point before the end and its values.
    auto scan = [&](double p, Crosses f, double end, bool both) {
        while (p < end) {
            const double q = std::min(p + stepAt(p), end);
            const Crosses g = crosses(m, a, b, q);
            if (f.te == 0) out.te.push_back(p);
            if (f.te * g.te < 0) out.te.push_back(bracketedRoot(te, p, q, f.te));
            if (both) {
                if (f.tm == 0) out.tm.push_back(p);
                if (f.tm * g.tm < 0) out.tm.push_back(bracketedRoot(tm, p, q, f.tm));
            } else if (!out.te.empty()) {
                break;
            }
            if (q >= end) break;
            p = q;
            f = g;
        }
        return std::pair{p, f};
    };
    const double furthest = firstTe ? std::max(pMax, (m + 2.0) / b + spacing) : pMax;
    double start = 1e-3 / b;
    for (double next; (next = start + stepAt(start)) < std::min(0.999 * m / b, furthest);) start = next;
    const auto [last, fLast] = scan(start, crosses(m, a, b, start), pMax, true);
    if (firstTe && out.te.empty() && furthest > pMax) scan(last, fLast, furthest, false);
    return out;
}

}  // namespace

std::vector<double> coaxialCutoffs(int m, bool te, double a, double b, double pMax) {
    Cutoffs c = cutoffs(m, a, b, pMax, false);
    return te ? c.te : c.tm;
}

std::vector<RegionMode> regionModes(ModeTable& table, const Region& r, int regionIndex, double pMax) {
    const int m = table.order();
    std::vector<RegionMode> out;
    if (r.disc()) {
        std::vector<Mode> md = table.below(pMax * r.outer);
        if (md.empty()) md = table.first(1);
        for (const Mode& d : md) out.push_back({d.te, d.n, d.x / r.outer, 1, 0, d.norm, regionIndex});
        return out;
    }
    // At least the first mode: the lowest TE one.
    const Cutoffs both = cutoffs(m, r.inner, r.outer, pMax, true);
    if (both.te.empty()) throw std::logic_error("an annulus without a TE mode");
    for (const bool te : {true, false}) {
        const std::vector<double>& ps = te ? both.te : both.tm;
        int n = 0;
        for (double p : ps) {
            RegionMode md;
            md.te = te;
            md.n = ++n;
            md.p = p;
            const double x = p * r.inner;
            // Z' = 0 (TE) or Z = 0 (TM) at the inner wall, coefficients of
            // unit length.
            const double cj = te ? ymd(m, x) : ym(m, x), cy = te ? -jmd(m, x) : -jm(m, x);
            const double length = std::hypot(cj, cy);
            md.cj = cj / length;
            md.cy = cy / length;
            md.region = regionIndex;
            md.norm = normOf(m, md, r);
            out.push_back(md);
        }
    }
    std::sort(out.begin(), out.end(), [](const RegionMode& x, const RegionMode& y) { return x.p < y.p; });
    return out;
}

double regionCouplingQuadrature(int m, const RegionMode& s, const Region& r, const RegionMode& l) {
    const double width = r.outer - r.inner;
    const int points = 48 + 2 * static_cast<int>(std::ceil((s.p + l.p) * width));
    GaussRule own;
    const GaussRule& rule = gaussRule(points, own);
    const std::vector<double>&t = rule.t, &w = rule.w;
    double sum = 0;
    for (int i = 0; i < points; ++i) {
        const double rho = r.inner + t[i] * width;
        const Cylinder z = cylinder(m, s, s.p * rho), v = cylinder(m, l, l.p * rho);
        const double f = s.te == l.te ? rho * (s.p * l.p * z.zd * v.zd + m * m / (rho * rho) * z.z * v.z)
                                      : m * (l.p * z.z * v.zd + s.p * z.zd * v.z);
        sum += w[i] * width * f;
    }
    return kPi * sum / std::sqrt(s.norm * l.norm);
}

double regionCoupling(int m, const RegionMode& s, const Region& r, const RegionMode& l) {
    const double p = s.p, q = l.p;
    if (s.te == l.te && std::abs(p - q) <= kNearWavenumbers * std::max(p, q))
        return regionCouplingQuadrature(m, s, r, l);
    auto term = [&](double rho) {
        const Cylinder z = cylinder(m, s, p * rho), v = cylinder(m, l, q * rho);
        if (s.te != l.te) return m * z.z * v.z;
        return rho * p * q * (p * z.z * v.zd - q * z.zd * v.z) / (p * p - q * q);
    };
    const double integral = term(r.outer) - (r.disc() ? 0.0 : term(r.inner));
    return kPi * integral / std::sqrt(s.norm * l.norm);
}

std::vector<double> regionCouplings(int m, const std::vector<RegionMode>& s, const Region& r,
                                    const std::vector<RegionMode>& l) {
    const std::size_t ns = s.size(), nl = l.size();
    std::vector<double> x(ns * nl, 0.0);
    for (const double rho : {r.outer, r.inner}) {
        if (rho == 0) continue;
        const double sign = rho == r.outer ? 1 : -1;
        std::vector<Cylinder> zs(ns), zl(nl);
        for (std::size_t i = 0; i < ns; ++i) zs[i] = cylinder(m, s[i], s[i].p * rho);
        for (std::size_t k = 0; k < nl; ++k) zl[k] = cylinder(m, l[k], l[k].p * rho);
        for (std::size_t k = 0; k < nl; ++k) {
            const double q = l[k].p;
            for (std::size_t i = 0; i < ns; ++i) {
                const double p = s[i].p;
                const Cylinder &z = zs[i], &v = zl[k];
                const double term = s[i].te != l[k].te
                                        ? m * z.z * v.z
                                        : rho * p * q * (p * z.z * v.zd - q * z.zd * v.z) / (p * p - q * q);
                x[i + k * ns] += sign * term;
            }
        }
    }
    for (std::size_t k = 0; k < nl; ++k)
        for (std::size_t i = 0; i < ns; ++i) {
            const RegionMode &a = s[i], &b = l[k];
            if (a.te == b.te && std::abs(a.p - b.p) <= kNearWavenumbers * std::max(a.p, b.p))
                x[i + k * ns] = regionCouplingQuadrature(m, a, r, b);
            else
                x[i + k * ns] *= kPi / std::sqrt(a.norm * b.norm);
        }
    return x;
}

}  // namespace horn::modes
