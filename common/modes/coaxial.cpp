#include "coaxial.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "radiation.hpp"

namespace horn::modes {

namespace {

constexpr double kPi = std::numbers::pi;
// Scan steps per spacing of the roots; bisection to this relative width.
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

// The cross product whose roots are the cut-offs.
double crossProduct(int m, bool te, double a, double b, double p) {
    return te ? jmd(m, p * a) * ymd(m, p * b) - jmd(m, p * b) * ymd(m, p * a)
              : jm(m, p * a) * ym(m, p * b) - jm(m, p * b) * ym(m, p * a);
}

struct Cylinder {
    double z, zd;  // Z(x), Z'(x)
};

Cylinder cylinder(int m, const RegionMode& md, double x) {
    if (md.cy == 0) return {md.cj * jm(m, x), md.cj * jmd(m, x)};
    return {md.cj * jm(m, x) + md.cy * ym(m, x), md.cj * jmd(m, x) + md.cy * ymd(m, x)};
}

double normOf(int m, const RegionMode& md, const Region& r) {
    auto term = [&](double rho) {
        const double x = md.p * rho;
        const Cylinder c = cylinder(m, md, x);
        return md.te ? (x * x - m * m) * c.z * c.z : x * x * c.zd * c.zd;
    };
    return kPi / 2 * (term(r.outer) - (r.disc() ? 0.0 : term(r.inner)));
}

}  // namespace

std::vector<double> coaxialCutoffs(int m, bool te, double a, double b, double pMax) {
    if (!(a > 0 && b > a)) throw std::invalid_argument("an annulus without width");
    const double spacing = kPi / (b - a);
    std::vector<double> roots;
    // Up to one and a half times 2 m / (a + b) (the first TE root lies
    // near 2 m / (a + b), between 0.9 and 1.03 times it for order 1; the
    // next roots are above pi / (b - a) and above 3 / b) a step of a part of
    // the smaller of the two; above it a part of the spacing.
    const double first = 2.0 * std::max(m, 1) / (a + b);
    double p = 1e-3 / b, f = crossProduct(m, te, a, b, p);
    while (p < pMax) {
        const double step = (p < 1.5 * first ? std::min(spacing, first) : spacing) / kStepsPerSpacing;
        const double q = std::min(p + step, pMax), g = crossProduct(m, te, a, b, q);
        if (f == 0) roots.push_back(p);
        if (f * g < 0) {
            double lo = p, hi = q, flo = f;
            while (hi - lo > kRootWidth * hi) {
                const double mid = (lo + hi) / 2, fm = crossProduct(m, te, a, b, mid);
                if (fm == 0) lo = hi = mid;
                if ((fm < 0) == (flo < 0)) {
                    lo = mid;
                    flo = fm;
                } else {
                    hi = mid;
                }
            }
            roots.push_back((lo + hi) / 2);
        }
        if (q >= pMax) break;
        p = q;
        f = g;
    }
    return roots;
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
    const double spacing = kPi / (r.outer - r.inner);
    for (const bool te : {true, false}) {
        std::vector<double> ps = coaxialCutoffs(m, te, r.inner, r.outer, pMax);
        if (ps.empty() && te)
            ps = {coaxialCutoffs(m, true, r.inner, r.outer, (m + 2.0) / r.outer + spacing).at(0)};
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
    std::vector<double> t, w;
    gaussLegendre(points, t, w);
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
