#include "aperture_method.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>

#include "file_error.hpp"
#include "numform.hpp"
#include "radiation.hpp"
#include "run.hpp"

namespace horn::sim {

namespace {

using cplx = std::complex<double>;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

// The first zeros of J1' and J1, and of J0: the TE11 and TM11 cut-offs
// and the HE11 profile.
constexpr double kTe11Root = 1.8411837813406593;
constexpr double kTm11Root = 3.8317059702075123;
constexpr double kJ0Root = 2.4048255576957728;

// The radial quadrature's order: from the phase range of the integrand,
// raised until the next order changes the check field by less than the
// tolerance; at most kMostPoints.
constexpr int kMostPoints = 8192;

// The smallest aperture (diameter, or the smaller side) the method takes, in
// wavelengths.
constexpr double kSmallestAperture = 0.2;

// J0(x) and J1(x) / x as polynomials in t = x^2 / 144 for x < 12, and the
// modulus parts P0, P1 and Q0 / w, Q1 / w of Hankel's form J_n(x) =
// sqrt(2 / (pi x)) (P_n cos chi_n - Q_n sin chi_n), chi_n = x - (2n + 1) pi / 4,
// as polynomials in t = w^2, w = 12 / x, for x >= 12; each a Chebyshev
// interpolant on t in [0, 1] at 40 points (the power series in long double
// for x < 12; the standard library's J and Y for 12 <= x <= 25 and Hankel's
// asymptotic series beyond), cut where its terms fall below the reference's
// own noise and written as powers of y = 2 t - 1 (bench/bessel_fit.cpp
// computes them).
constexpr std::array<double, 20> kJ0Small = {
    0.045958025710297883,   -1.158021578654497,      0.1653885579345683,     3.3638056973404535,
    -2.7709371099072113,    -0.81067543968078659,    2.3381251323451804,     -1.6566749250028094,
    0.69805033826549279,    -0.2063204583250117,     0.046078344841947824,   -0.0081278748388664938,
    0.0011671412729644336,  -0.00013952949663952329, 1.4131547662854515e-05, -1.2297367236069334e-06,
    9.3018472124839485e-08, -6.1899193326553356e-09, 3.6904168609908083e-10, -1.6783019418653566e-11};
constexpr std::array<double, 19> kJ1Small = {
    0.032167266073736024,   -0.0091882532185871054,  -0.280317141445037,     0.30788190110080016,
    0.11259381106675434,    -0.38968752205750717,    0.3221312354174572,     -0.15512229739252989,
    0.05158011457983748,    -0.012799540233016517,   0.002483517316507465,   -0.00038904709300157796,
    5.0385642684266929e-05, -5.4955992635441483e-06, 5.1240016928355554e-07, -4.1343290657636091e-08,
    2.9171415505402364e-09, -1.8404646695557858e-10, 1.0306600017884194e-11};
constexpr std::array<double, 9> kP0 = {
    0.99975718838328376,     -0.0002415049571140318,  1.2850534530493342e-06,
    -2.0903186057031829e-08, 6.6639093468639364e-10,  -3.3873309582613251e-11,
    2.4315341407010749e-12,  -2.3754609390636006e-13, 2.9700547576894111e-14};
constexpr std::array<double, 8> kQ0 = {
    -0.010395696325344865,  2.0753417260283623e-05, -2.1166543904372134e-07, 5.0355997702118235e-09,
    -2.087282744082632e-10, 1.3070438940963446e-11, -1.1682066053983301e-12, 5.6465376536800337e-14};
constexpr std::array<double, 9> kP1 = {
    1.0004051899521811,     0.00040350534933793956, -1.6589612587134245e-06,
    2.4840502425317862e-08, -7.603928718668065e-10, 3.7725827626775006e-11,
    -2.670058531911712e-12, 2.6340301467753235e-13, -2.9954858038472308e-14};
constexpr std::array<double, 8> kQ1 = {
    0.031220602364439454,   -2.91317643212749e-05,   2.5977802088390183e-07, -5.8427020967470361e-09,
    2.3502537699817837e-10, -1.4124684980117672e-11, 1.1660580162033141e-12, -1.9927091118691898e-13};

// sum c_m y^m by Horner's rule, written out term by term.
template <std::size_t N, std::size_t... I>
double horner(const std::array<double, N>& c, double y, std::index_sequence<I...>) {
    double p = c[N - 1];
    ((p = p * y + c[N - 2 - I]), ...);
    return p;
}

template <std::size_t N>
double powers(const std::array<double, N>& c, double y) {
    return horner(c, y, std::make_index_sequence<N - 1>());
}

// J0(x), J1(x) and 2 J1(x) / x (the recurrence's term for J2), x >= 0.
struct Bessel01 {
    double j0, j1, twoJ1OverX;
};

Bessel01 bessel01(double x) {
    if (x < 12) {
        const double y = x * x / 72 - 1;
        const double j1x = powers(kJ1Small, y);
        return {powers(kJ0Small, y), x * j1x, 2 * j1x};
    }
    const double w = 12 / x, y = 2 * w * w - 1;
    const double p0 = powers(kP0, y), q0 = w * powers(kQ0, y);
    const double p1 = powers(kP1, y), q1 = w * powers(kQ1, y);
    // cos chi_0 = (cos x + sin x) / sqrt 2, sin chi_0 = (sin x - cos x) / sqrt 2;
    // chi_1 = chi_0 - pi / 2.
    const double c = std::cos(x), s = std::sin(x);
    const double a = 1 / std::sqrt(kPi * x);
    const double j1 = a * (p1 * (s - c) + q1 * (c + s));
    return {a * (p0 * (c + s) - q0 * (s - c)), j1, j1 * w / 6};
}

// Gauss-Legendre points and weights on [0, 1].
struct Quadrature {
    std::vector<double> t, w;
};

Quadrature computeGaussLegendre(int n) {
    Quadrature q;
    modes::gaussLegendre(n, q.t, q.w);
    return q;
}

// The rule of n points, each order computed once a thread (a run asks for
// the same few orders at every frequency).
const Quadrature& gaussLegendre(int n) {
    thread_local std::map<int, Quadrature> rules;
    const auto [rule, fresh] = rules.try_emplace(n);
    if (fresh) rule->second = computeGaussLegendre(n);
    return rule->second;
}

// The pyramidal horn's quadratic phase error k r^2 / (2 rho) of a plane
// of slant radius rho.
double phaseOf(double k, double r, double slant) {
    return std::isfinite(slant) && slant > 0 ? k * r * r / (2 * slant) : 0;
}

// The circular horn's phase error: the spherical wave from the apex, at
// distance L = sqrt(l^2 - a^2) behind the aperture (l the slant length to
// the rim), k (sqrt(L^2 + rho^2) - L).
double sphericalPhase(const CircularModel& m, double k, double rho) {
    if (!(std::isfinite(m.slantLength) && m.slantLength > m.radius)) return 0;
    const double axial = std::sqrt(m.slantLength * m.slantLength - m.radius * m.radius);
    return k * rho * rho / (std::sqrt(axial * axial + rho * rho) + axial);
}

// The first order tried for an integrand of `phaseRange` radians; an
// aperture that would need more than kMostPoints ends the run.
int firstOrder(double phaseRange) {
    if (!(phaseRange < kMostPoints / 2))
        throw RunError(
            "the aperture is too large for the aperture method (its integral would need more than " +
            std::to_string(kMostPoints) + " points)");
    return std::max(4, static_cast<int>(phaseRange / 2) + 2);
}

// The quadrature of the order that changes the field at the check
// directions by less than `scale(kernel)` from the order before it: `build(n)` makes
// the kernel of n points, `check(kernel)` gives its check field.  The first
// order follows the most rapid oscillation of the integrand, `phaseRange`
// radians over the interval (the radiation kernel at theta = 90 degrees
// plus the phase error), at about two radians a point; each next order is
// an eighth (at least two points) more.  Gauss-Legendre converges
// geometrically beyond that, so the change from the order before bounds
// that order's error, and the error of the one taken is smaller still.
template <class Build, class Check, class Scale>
auto convergedKernel(double phaseRange, const Build& build, const Check& check, const Scale& scale) {
    int n = firstOrder(phaseRange);
    auto kernel = build(n);
    std::vector<cplx> field = check(kernel);
    while (true) {
        const int next = n + std::max(2, n / 8);
        if (next > kMostPoints) break;
        auto finer = build(next);
        std::vector<cplx> finerField = check(finer);
        double change = 0;
        for (std::size_t i = 0; i < field.size(); ++i)
            change = std::max(change, std::abs(finerField[i] - field[i]));
        if (change <= scale(finer)) return finer;
        n = next;
        kernel = std::move(finer);
        field = std::move(finerField);
    }
    throw RunError("the aperture integral does not converge on " + std::to_string(kMostPoints) +
                   " points: the aperture is too large for the aperture method");
}

const std::array<double, 4> kCheckThetas = {0, 30, 60, 90};

// The distinct values of |sin theta| of a sampling: theta and 180 - theta
// give the same radiation integrals.  `fold(i)` is the index into them of
// sample i of thetas().
struct DistinctSines {
    int half;
    std::vector<double> sines;  // sin(180 j / half degrees), j = 0 ... half / 2
    explicit DistinctSines(const Sampling& sampling)
        : half(static_cast<int>(std::lround(180 / sampling.thetaStepDeg))) {
        for (int j = 0; 2 * j <= half; ++j) sines.push_back(std::sin(180.0 * j / half * kDeg));
    }
    std::size_t fold(std::size_t i) const {
        const int m = std::abs(static_cast<int>(i) - half);
        return static_cast<std::size_t>(std::min(m, half - m));
    }
};

// ------------------------------------------------------------ circular

// The radial functions f0, f2 of the model at rho / a = s.
void radial(CircularField field, double s, double& f0, double& f2) {
    switch (field) {
        case CircularField::TE11:
        case CircularField::Potter: {
            const Bessel01 b1 = bessel01(kTe11Root * s);
            f0 = b1.j0;
            f2 = b1.twoJ1OverX - b1.j0;
            if (field == CircularField::Potter) {
                // TM11 in phase, in the equal-beam amplitude.
                const Bessel01 b2 = bessel01(kTm11Root * s);
                f0 += kPotterTm11 * b2.j0;
                f2 -= kPotterTm11 * (b2.twoJ1OverX - b2.j0);
            }
            return;
        }
        case CircularField::HE11:
            f0 = 2 * bessel01(kJ0Root * s).j0;
            f2 = 0;
            return;
    }
}

// The two radial integrals A0 = int f0 J0(u) e^{i delta} rho d rho and A2
// (f2, J2) at u = k rho sin(theta), on n points.
struct CircularIntegrals {
    std::vector<double> krho;  // k rho at each point
    std::vector<cplx> g0, g2;  // f0, f2 times e^{i delta} and the weight rho d rho
    bool second = false;       // f2 is not zero
    double power = 0;          // int |E|^2 dA

    CircularIntegrals(const CircularModel& m, double k, int n) {
        const Quadrature& q = gaussLegendre(n);
        for (int i = 0; i < n; ++i) {
            const double r = q.t[i] * m.radius;
            double a0 = 0, a2 = 0;
            radial(m.field, q.t[i], a0, a2);
            const double w = q.w[i] * m.radius * r;
            const cplx e = std::polar(w, sphericalPhase(m, k, r));
            krho.push_back(k * r);
            g0.push_back(a0 * e);
            g2.push_back(a2 * e);
            second = second || a2 != 0;
            power += kPi / 2 * (a0 * a0 + a2 * a2) * w;
        }
    }

    // At |sin theta| = s.
    void at(double s, cplx& a0, cplx& a2) const {
        a0 = a2 = 0;
        if (s == 0) {  // J0 = 1, J2 = 0
            for (const cplx& g : g0) a0 += g;
            return;
        }
        for (std::size_t i = 0; i < krho.size(); ++i) {
            const Bessel01 b = bessel01(krho[i] * s);
            a0 += g0[i] * b.j0;
            if (second) a2 += g2[i] * (b.twoJ1OverX - b.j0);
        }
    }
};

// Chebyshev interpolation at m points y_j = cos(pi (2 j + 1) / (2 m)): the
// table of cos(pi i / (2 m)), i < 4 m, that gives the points and the sums.
std::vector<double> chebyshevTable(std::size_t m) {
    std::vector<double> table(4 * m);
    for (std::size_t i = 0; i < 4 * m; ++i) table[i] = std::cos(kPi * static_cast<double>(i) / (2.0 * m));
    return table;
}

// The coefficients of the interpolant of the values f_j at the points y_j.
std::vector<cplx> chebyshevCoefficients(const std::vector<cplx>& f, const std::vector<double>& table) {
    const std::size_t m = f.size();
    std::vector<cplx> c(m);
    for (std::size_t k = 0; k < m; ++k) {
        cplx sum = 0;
        for (std::size_t j = 0; j < m; ++j) sum += f[j] * table[(k * (2 * j + 1)) % (4 * m)];
        c[k] = sum * (k == 0 ? 1.0 : 2.0) / static_cast<double>(m);
    }
    return c;
}

// The interpolant at y in [-1, 1] by Clenshaw's recurrence
// b_k = c_k + 2 y b_{k+1} - b_{k+2}, two steps a turn so that the two
// values trade places instead of moving.
cplx clenshaw(const std::vector<cplx>& c, double y) {
    const double y2 = 2 * y;
    cplx b1 = 0, b2 = 0;  // b_{k+1}, b_{k+2}
    std::size_t k = c.size() - 1;
    for (; k >= 2; k -= 2) {
        b2 = c[k] + y2 * b1 - b2;
        b1 = c[k - 1] + y2 * b2 - b1;
    }
    if (k == 1) {
        const cplx b0 = c[1] + y2 * b1 - b2;
        b2 = b1;
        b1 = b0;
    }
    return c[0] + y * b1 - b2;
}

// Two interpolants of the same order, c at y and d at z, in one loop (the
// two recurrences interleaved: each waits on its own last step only).
std::pair<cplx, cplx> clenshawPair(const std::vector<cplx>& c, double y, const std::vector<cplx>& d,
                                   double z) {
    const double y2 = 2 * y, z2 = 2 * z;
    cplx b1 = 0, b2 = 0, e1 = 0, e2 = 0;
    std::size_t k = c.size() - 1;
    for (; k >= 2; k -= 2) {
        b2 = c[k] + y2 * b1 - b2;
        e2 = d[k] + z2 * e1 - e2;
        b1 = c[k - 1] + y2 * b2 - b1;
        e1 = d[k - 1] + z2 * e2 - e1;
    }
    if (k == 1) {
        const cplx b0 = c[1] + y2 * b1 - b2, e0 = d[1] + z2 * e1 - e2;
        b2 = b1;
        b1 = b0;
        e2 = e1;
        e1 = e0;
    }
    return {c[0] + y * b1 - b2, d[0] + z * e1 - e2};
}

// What the coefficients left out of an interpolant add, at most about: its
// last two.
double chebyshevTail(const std::vector<cplx>& c) {
    return c.size() < 2 ? 0.0 : std::abs(c[c.size() - 1]) + std::abs(c[c.size() - 2]);
}

// The orders an interpolant tries: from about the quadrature's order (the
// degree the integrand's oscillation asks for) up by a quarter each time.
std::size_t nextChebyshevOrder(std::size_t m) { return m + std::max<std::size_t>(2, m / 4); }

// A0 and A2 at many |sin theta| = s from 0 to 1: both are even entire
// functions of s, so functions of x = 2 s^2 - 1 whose Chebyshev coefficients
// fall faster than geometrically beyond about k a / 2 (a the radius).  An
// interpolant at m Chebyshev points in x (s = cos(pi (2 j + 1) / (4 m))),
// summed by Clenshaw's recurrence, replaces n Bessel functions a value by m
// steps.  m grows from n (nextChebyshevOrder) until its last two
// coefficients are below `tolerance` and the interpolant meets the direct
// sums at 33 check points within it, while that is cheaper than the direct
// sums (which are taken otherwise: few values).  The axis (s = 0)
// is always the direct sum.
class CircularValues {
public:
    CircularValues(const CircularIntegrals& integrals, std::size_t values, double tolerance)
        : integrals_(integrals) {
        // The costs in operations: a Bessel pair and its products about 110,
        // a Clenshaw step of both integrals 16.
        constexpr std::size_t checks = 33;
        const std::size_t n = integrals.krho.size(), direct = 110 * values * n;
        for (std::size_t m = std::max<std::size_t>(n, 4);
             110 * (m + checks) * n + 8 * m * m + 16 * values * m < direct; m = nextChebyshevOrder(m)) {
            fit(m);
            bool good = chebyshevTail(c0_) <= tolerance && chebyshevTail(c2_) <= tolerance;
            for (std::size_t j = 1; j < checks && good; ++j) {
                const double s = static_cast<double>(j) / (checks - 1);
                cplx a0, a2, b0, b2;
                at(s, a0, a2);
                integrals.at(s, b0, b2);
                good = std::abs(a0 - b0) <= tolerance && std::abs(a2 - b2) <= tolerance;
            }
            if (good) return;
        }
        c0_.clear();
        c2_.clear();
    }

    void at(double s, cplx& a0, cplx& a2) const {
        if (c0_.empty() || s == 0) return integrals_.at(s, a0, a2);
        const double x = 2 * s * s - 1;
        if (c2_.empty()) {
            a0 = clenshaw(c0_, x);
            a2 = 0;
        } else {
            std::tie(a0, a2) = clenshawPair(c0_, x, c2_, x);
        }
    }

private:
    void fit(std::size_t m) {
        const std::vector<double> table = chebyshevTable(m);
        std::vector<cplx> f0(m), f2(m);
        for (std::size_t j = 0; j < m; ++j)
            integrals_.at(std::sqrt((1 + table[2 * j + 1]) / 2), f0[j], f2[j]);
        c0_ = chebyshevCoefficients(f0, table);
        c2_ = integrals_.second ? chebyshevCoefficients(f2, table) : std::vector<cplx>();
    }

    const CircularIntegrals& integrals_;
    std::vector<cplx> c0_, c2_;  // Chebyshev coefficients; empty: direct sums
};

// The Huygens factor (1 + cos theta) / 2.
double huygens(double thetaDeg) { return (1 + std::cos(thetaDeg * kDeg)) / 2; }

// huygens(theta) * scale at each of the angles, which run symmetrically
// from -180 to 180 degrees (Sampling::thetas): each cosine taken once.
std::vector<double> huygensScaled(const std::vector<double>& thetaDeg, double scale) {
    const std::size_t n = thetaDeg.size();
    std::vector<double> h(n);
    for (std::size_t i = n / 2; i < n; ++i) h[i] = h[n - 1 - i] = huygens(thetaDeg[i]) * scale;
    return h;
}

}  // namespace

double besselJ0(double x) { return bessel01(x).j0; }
double besselJ1(double x) { return bessel01(x).j1; }

FrequencyField circularApertureField(const CircularModel& model, double wavelength, const Sampling& sampling,
                                     QuadratureOrders* orders) {
    const double k = 2 * kPi / wavelength;
    const CircularIntegrals c = convergedKernel(
        k * model.radius + sphericalPhase(model, k, model.radius),
        [&](int points) { return CircularIntegrals(model, k, points); },
        [](const CircularIntegrals& c) {
            std::vector<cplx> out;
            for (double t : kCheckThetas) {
                cplx a0, a2;
                c.at(std::sin(t * kDeg), a0, a2);
                out.push_back(a0 - a2);
                out.push_back(a0 + a2);
                out.push_back(a2);
            }
            return out;
        },
        [](const CircularIntegrals& c) {
            cplx a0, a2;
            c.at(0, a0, a2);
            return kQuadratureTolerance * std::abs(a0 - a2);
        });
    // |E|^2 of the far field as the directivity: (4 pi / lambda^2) |F|^2 / P
    // on the axis, F the radiation integral of E_x (or E_y).
    const double scale = std::sqrt(4 * kPi / (wavelength * wavelength * c.power));
    if (orders) orders->radial = static_cast<int>(c.krho.size());

    const DistinctSines sines(sampling);
    cplx axis0, axis2;
    c.at(0, axis0, axis2);
    const CircularValues values(c, sines.sines.size(), kQuadratureTolerance / 4 * std::abs(axis0));
    std::vector<cplx> a0(sines.sines.size()), a2(sines.sines.size());
    for (std::size_t j = 0; j < sines.sines.size(); ++j) values.at(sines.sines[j], a0[j], a2[j]);

    FrequencyField f;
    f.thetaDeg = sampling.thetas();
    const std::size_t n = f.thetaDeg.size();
    std::vector<double> h = huygensScaled(f.thetaDeg, scale);
    for (double& x : h) x *= kPi;
    for (int cut = 0; cut < 3; ++cut) {
        f.cuts[cut].phiDeg = kCutPhiDeg[cut];
        f.cuts[cut].co.resize(n);
        f.cuts[cut].cx.resize(n);  // zero in the E- and H-planes
    }
    cplx *coE = f.cuts[kCutE].co.data(), *co45 = f.cuts[kCut45].co.data(), *cx45 = f.cuts[kCut45].cx.data(),
         *coH = f.cuts[kCutH].co.data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = sines.fold(i);
        const double hi = h[i];
        // F_x = pi (A0 - A2 cos 2phi), F_y = -pi A2 sin 2phi.
        coE[i] = hi * (a0[j] - a2[j]);
        co45[i] = hi * a0[j];
        cx45[i] = -hi * a2[j];
        coH[i] = hi * (a0[j] + a2[j]);
    }
    addPhiCuts(f, sampling, [&](double phi, Cut& cut) {
        const auto [cos2, sin2] = cosSinDeg(2 * phi);
        cut.co.resize(n);
        cut.cx.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = sines.fold(i);
            cut.co[i] = h[i] * (a0[j] - a2[j] * cos2);
            cut.cx[i] = -h[i] * a2[j] * sin2;
        }
    });
    f.directivity = std::norm(scale * kPi * (a0[0] - a2[0]));
    return f;
}

namespace {

// A one-dimensional integral of the pyramidal aperture, I(p) = int_{-L/2}^{L/2}
// e(x) e^{-i p x} dx for an even aperture function e (with its phase),
// I(p) = int_0^{L/2} 2 e(x) cos(p x) dx:
// Ix: e = e^{i k x^2 / (2 rho_E)} over the height B,
// Iy: e = cos(pi y / A) e^{i k y^2 / (2 rho_H)} over the width A.
struct LineIntegral {
    std::vector<double> x;
    std::vector<cplx> g;  // e times the weight, both halves
    double absolute = 0;  // int |e|

    LineIntegral(double length, bool cosine, double k, double slant, int n) {
        const Quadrature& q = gaussLegendre(n);
        for (int i = 0; i < n; ++i) {
            x.push_back(q.t[i] * length / 2);
            const double amplitude = cosine ? std::cos(kPi * x.back() / length) : 1;
            g.push_back(std::polar(q.w[i] * length * amplitude, phaseOf(k, x.back(), slant)));
            absolute += q.w[i] * length * amplitude;
        }
    }
    cplx at(double p) const {
        cplx s = 0;
        for (std::size_t i = 0; i < x.size(); ++i) s += g[i] * std::cos(p * x[i]);
        return s;
    }
};

// I(p) of a line integral at many p from 0 to `top`: I is an entire
// function of p whose Chebyshev coefficients on [0, top] fall faster than
// geometrically beyond top L / 4 (L the length), so that an interpolant
// at m Chebyshev points, summed by Clenshaw's recurrence, replaces n
// cosines a value by m steps.  m grows from n (nextChebyshevOrder) until
// its last two coefficients are below `tolerance` and the interpolant meets
// the direct sums at the check points `checks` within it, while that is
// cheaper than the direct sums (which are taken otherwise: few values).
struct LineValues {
    const LineIntegral& line;
    double top = 0;
    std::vector<cplx> c;  // Chebyshev coefficients; empty: direct sums

    LineValues(const LineIntegral& l, double top, std::size_t values, const std::vector<double>& checks,
               double tolerance)
        : line(l), top(top) {
        // The costs in operations: a cosine about 40, a Clenshaw step 8.
        const std::size_t n = l.x.size(), direct = 40 * values * n;
        for (std::size_t m = n + 6; 40 * (m + checks.size()) * n + 4 * m * m + 8 * values * m < direct;
             m = nextChebyshevOrder(m)) {
            fit(m);
            bool good = chebyshevTail(c) <= tolerance;
            for (double p : checks) good = good && std::abs(at(p) - l.at(p)) <= tolerance;
            if (good) return;
        }
        c.clear();
    }

    void fit(std::size_t m) {
        const std::vector<double> table = chebyshevTable(m);
        std::vector<cplx> f(m);
        for (std::size_t j = 0; j < m; ++j) f[j] = line.at(top * (1 + table[2 * j + 1]) / 2);
        c = chebyshevCoefficients(f, table);
    }

    cplx at(double p) const { return c.empty() ? line.at(p) : clenshaw(c, 2 * p / top - 1); }
    // At p and q.
    std::pair<cplx, cplx> at(double p, double q) const {
        if (c.empty()) return {line.at(p), line.at(q)};
        return clenshawPair(c, 2 * p / top - 1, c, 2 * q / top - 1);
    }
};

// A line integral converged for the pyramidal field: the field is Ix Iy, so
// an error dI of one factor changes it by at most dI int |e| of the other;
// each factor is held to half the tolerance of the axial field through
// `otherRatio`, |I(0)| / int |e| of the other factor.
LineIntegral convergedLine(double length, bool cosine, double k, double slant, double otherRatio) {
    const double root2 = std::sqrt(2.0);
    return convergedKernel(
        k * length / 2 + phaseOf(k, length / 2, slant),
        [&](int points) { return LineIntegral(length, cosine, k, slant, points); },
        [&](const LineIntegral& l) {
            std::vector<cplx> out;
            for (double t : kCheckThetas) {
                const double u = k * std::sin(t * kDeg);
                out.push_back(l.at(u));
                out.push_back(l.at(u / root2));
            }
            return out;
        },
        [&](const LineIntegral& l) { return kQuadratureTolerance / 2 * std::abs(l.at(0)) * otherRatio; });
}

}  // namespace

FrequencyField pyramidalApertureField(const PyramidalModel& model, double wavelength,
                                      const Sampling& sampling, QuadratureOrders* orders) {
    const double k = 2 * kPi / wavelength;
    const double root2 = std::sqrt(2.0);
    // The ratios |I(0)| / int |e| of both factors, from a first quadrature
    // of each (enough for a ratio).
    auto ratio = [&](const LineIntegral& l) { return std::abs(l.at(0)) / l.absolute; };
    const double rangeX = k * model.height / 2 + phaseOf(k, model.height / 2, model.slantRadiusE);
    const double rangeY = k * model.width / 2 + phaseOf(k, model.width / 2, model.slantRadiusH);
    const double ratioX = ratio(LineIntegral(model.height, false, k, model.slantRadiusE, firstOrder(rangeX)));
    const double ratioY = ratio(LineIntegral(model.width, true, k, model.slantRadiusH, firstOrder(rangeY)));
    const LineIntegral ix = convergedLine(model.height, false, k, model.slantRadiusE, ratioY);
    const LineIntegral iy = convergedLine(model.width, true, k, model.slantRadiusH, ratioX);
    const double power = model.height * model.width / 2;
    const double scale = std::sqrt(4 * kPi / (wavelength * wavelength * power));
    const cplx ix0 = ix.at(0), iy0 = iy.at(0);
    if (orders) *orders = {0, static_cast<int>(ix.x.size()), static_cast<int>(iy.x.size())};

    const DistinctSines sines(sampling);
    struct Values {
        cplx e, h, d;  // the E-plane, H-plane and 45 degree co-polar fields
    };
    // The interpolants checked at 33 points across the range of p.
    std::vector<double> checks;
    for (int j = 0; j <= 32; ++j) checks.push_back(k * j / 32);
    const double tolerance = kQuadratureTolerance / 4 * std::abs(ix0 * iy0);
    const LineValues vx(ix, k, 2 * sines.sines.size(), checks, tolerance / iy.absolute);
    const LineValues vy(iy, k, 2 * sines.sines.size(), checks, tolerance / ix.absolute);
    // The fields of the three cuts at each distinct sine, but for the
    // Huygens factor.
    std::vector<Values> v;
    v.reserve(sines.sines.size());
    for (double s : sines.sines) {
        const auto [x, x45] = vx.at(k * s, k * s / root2);
        const auto [y, y45] = vy.at(k * s, k * s / root2);
        v.push_back({x * iy0, ix0 * y, x45 * y45});
    }

    FrequencyField f;
    f.thetaDeg = sampling.thetas();
    const std::size_t n = f.thetaDeg.size();
    const std::vector<double> h = huygensScaled(f.thetaDeg, scale);
    for (int cut = 0; cut < 3; ++cut) {
        f.cuts[cut].phiDeg = kCutPhiDeg[cut];
        f.cuts[cut].co.resize(n);
        f.cuts[cut].cx.resize(n);  // no cross-polar
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Values& a = v[sines.fold(i)];
        f.cuts[kCutE].co[i] = h[i] * a.e;
        f.cuts[kCut45].co[i] = h[i] * a.d;
        f.cuts[kCutH].co[i] = h[i] * a.h;
    }
    addPhiCuts(f, sampling, [&](double phi, Cut& cut) {
        const auto [cosPhi, sinPhi] = cosSinDeg(phi);
        cut.co.resize(n);
        cut.cx.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double u = k * sines.sines[sines.fold(i)];  // both integrals are even
            cut.co[i] = h[i] * ix.at(u * cosPhi) * iy.at(u * sinPhi);
        }
    });
    f.directivity = std::norm(scale * ix0 * iy0);
    return f;
}

CircularModel circularModel(const HornSetup& s) {
    CircularModel m;
    m.field = s.kind == HornKind::SmoothConical ? CircularField::TE11
              : s.kind == HornKind::Potter      ? CircularField::Potter
                                                : CircularField::HE11;
    m.radius = s.circular.radius;
    m.slantLength = s.circular.slantLength;
    return m;
}

PyramidalModel pyramidalModel(const HornSetup& s) {
    PyramidalModel m;
    m.height = s.pyramidal.height;
    m.width = s.pyramidal.width;
    m.slantRadiusE = s.pyramidal.slantRadiusE;
    m.slantRadiusH = s.pyramidal.slantRadiusH;
    return m;
}

std::vector<FrequencyField> apertureMethod(const HornSetup& setup, const Sampling& sampling) {
    // The mode each kind's aperture field is: TE11 in a circular port; in
    // the rectangular port the mode with one half wave across the width (y)
    // and the electric field along x.
    const WaveguideMode& m = setup.mode;
    if (setup.isCircular() && (!m.te || m.m != 1 || m.n != 1))
        refuseFile(setup.file, "the port mode " + m.name() + " is not TE11, the mode the " +
                                   hornKindText(setup.kind) + " is designed for");
    if (!setup.isCircular() && (!m.te || m.m != 0 || m.n != 1))
        refuseFile(setup.file,
                   "the port mode " + m.name() +
                       " is not TE01 (one half wave across the y width, the field along x), the mode "
                       "the pyramidal horn is designed for");
    std::vector<FrequencyField> out;
    for (double f : setup.frequenciesGHz) {
        const double lambda = setup.wavelength(f);
        // Aperture theory needs an aperture of some size.
        const double smallest = setup.isCircular() ? 2 * setup.circular.radius
                                                   : std::min(setup.pyramidal.height, setup.pyramidal.width);
        if (smallest < kSmallestAperture * lambda)
            refuseFile(setup.file, "at " + plainReal(f) + " GHz the aperture is " +
                                       plainReal(smallest / lambda) +
                                       " wavelengths across, too small for the aperture method (at least " +
                                       plainReal(kSmallestAperture) + ")");
        FrequencyField field;
        try {
            field = setup.isCircular() ? circularApertureField(circularModel(setup), lambda, sampling)
                                       : pyramidalApertureField(pyramidalModel(setup), lambda, sampling);
        } catch (const RunError& e) {
            refuseFile(setup.file, "at " + plainReal(f) + " GHz " + e.what());
        }
        field.frequencyGHz = f;
        out.push_back(std::move(field));
    }
    return out;
}

}  // namespace horn::sim
