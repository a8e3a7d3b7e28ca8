#include "aperture_method.hpp"

#include <cmath>
#include <complex>
#include <limits>

#include "numform.hpp"
#include "run.hpp"

namespace horn::sim {

namespace {

using cplx = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// The first zeros of J1' and J1, and of J0: the TE11 and TM11 cut-offs
// and the HE11 profile.
constexpr double kTe11Root = 1.8411837813406593;
constexpr double kTm11Root = 3.8317059702075123;
constexpr double kJ0Root = 2.4048255576957728;

// Points of the quadratures: from kFirstPoints, doubled while the field
// still changes, at most kMostPoints.
constexpr int kFirstPoints = 16;
constexpr int kMostPoints = 8192;

// The smallest aperture (diameter, or the smaller side) the method takes, in
// wavelengths.
constexpr double kSmallestAperture = 0.2;

// Gauss-Legendre points and weights on [0, 1].
struct Quadrature {
    std::vector<double> t, w;
};

Quadrature gaussLegendre(int n) {
    Quadrature q;
    q.t.resize(n);
    q.w.resize(n);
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
            // p1 = P_n(x), p0 = P_{n-1}(x)
            dp = n * (x * p1 - p0) / (x * x - 1);
            const double dx = p1 / dp;
            x -= dx;
            if (std::abs(dx) < 1e-16) break;
        }
        const double w = 2 / ((1 - x * x) * dp * dp);
        q.t[i] = 0.5 * (1 - x);
        q.t[n - 1 - i] = 0.5 * (1 + x);
        q.w[i] = q.w[n - 1 - i] = 0.5 * w;
    }
    return q;
}

double phaseOf(double k, double r, double slant) {
    return std::isfinite(slant) && slant > 0 ? k * r * r / (2 * slant) : 0;
}

// Doubles the points of `integrals(n)` until the field it gives at the
// check directions changes by less than the tolerance of the axial field.
// The first number of points: enough to follow the most rapid oscillation
// of the integrand, `phaseRange` radians over the interval (the radiation
// kernel at theta = 90 degrees plus the phase error), with Gauss-Legendre's
// one point per radian and a margin.
template <class F>
int convergedPoints(double phaseRange, const F& checkField) {
    if (!(phaseRange < kMostPoints / 2))
        throw RunError(
            "the aperture is too large for the aperture method (its integral would need more than " +
            std::to_string(kMostPoints) + " points)");
    int first = kFirstPoints;
    while (first < phaseRange + kFirstPoints) first *= 2;
    std::vector<cplx> last = checkField(first);
    for (int n = 2 * first; n <= kMostPoints; n *= 2) {
        const std::vector<cplx> next = checkField(n);
        double change = 0;
        for (std::size_t i = 0; i < next.size(); ++i) change = std::max(change, std::abs(next[i] - last[i]));
        if (change <= kQuadratureTolerance * std::abs(next[0])) return n;
        last = next;
    }
    throw RunError("the aperture integral does not converge on " + std::to_string(kMostPoints) +
                   " points: the aperture is too large for the aperture method");
}

const std::array<double, 4> kCheckThetas = {0, 30, 60, 90};

// ------------------------------------------------------------ circular

// The radial functions f0, f2 of the model at rho / a = s.
void radial(CircularField field, double s, double& f0, double& f2) {
    switch (field) {
        case CircularField::TE11:
        case CircularField::Potter: {
            const double x1 = kTe11Root * s;
            f0 = std::cyl_bessel_j(0.0, x1);
            f2 = std::cyl_bessel_j(2.0, x1);
            if (field == CircularField::Potter) {
                // TM11 in phase, its amplitude such that E_rho of the sum
                // vanishes at the rim: J1(x')/x' + alpha J1'(x) = 0 there,
                // J1'(x) = J0(x) at a zero x of J1.
                const double alpha =
                    -(std::cyl_bessel_j(1.0, kTe11Root) / kTe11Root) / std::cyl_bessel_j(0.0, kTm11Root);
                const double x2 = kTm11Root * s;
                f0 += alpha * std::cyl_bessel_j(0.0, x2);
                f2 -= alpha * std::cyl_bessel_j(2.0, x2);
            }
            return;
        }
        case CircularField::HE11:
            f0 = 2 * std::cyl_bessel_j(0.0, kJ0Root * s);
            f2 = 0;
            return;
    }
}

// The two radial integrals A0 = int f0 J0(u) e^{i delta} rho d rho and A2
// (f2, J2) at u = k rho sin(theta), on n points.
struct CircularIntegrals {
    const CircularModel& m;
    double k;
    int n;
    Quadrature q;
    std::vector<double> rho, weight, f0, f2;
    std::vector<cplx> phase;
    double power = 0;  // int |E|^2 dA

    CircularIntegrals(const CircularModel& model, double k, int n)
        : m(model), k(k), n(n), q(gaussLegendre(n)) {
        for (int i = 0; i < n; ++i) {
            const double r = q.t[i] * m.radius;
            double a0 = 0, a2 = 0;
            radial(m.field, q.t[i], a0, a2);
            rho.push_back(r);
            weight.push_back(q.w[i] * m.radius * r);
            f0.push_back(a0);
            f2.push_back(a2);
            phase.push_back(std::polar(1.0, phaseOf(k, r, m.slantLength)));
            power += kPi / 2 * (a0 * a0 + a2 * a2) * weight.back();
        }
    }

    void at(double thetaDeg, cplx& a0, cplx& a2) const {
        const double st = std::abs(std::sin(thetaDeg * kDeg));
        a0 = a2 = 0;
        for (int i = 0; i < n; ++i) {
            const double u = k * rho[i] * st;
            const cplx e = phase[i] * weight[i];
            a0 += f0[i] * std::cyl_bessel_j(0.0, u) * e;
            if (f2[i] != 0) a2 += f2[i] * std::cyl_bessel_j(2.0, u) * e;
        }
    }
};

// The Huygens factor (1 + cos theta) / 2.
double huygens(double thetaDeg) { return (1 + std::cos(thetaDeg * kDeg)) / 2; }

}  // namespace

std::vector<double> Sampling::thetas() const {
    const int half = static_cast<int>(std::lround(180 / thetaStepDeg));
    std::vector<double> t;
    for (int i = -half; i <= half; ++i) t.push_back(180.0 * i / half);
    return t;
}

FrequencyField circularApertureField(const CircularModel& model, double wavelength,
                                     const Sampling& sampling) {
    const double k = 2 * kPi / wavelength;
    const int n =
        convergedPoints(k * model.radius + phaseOf(k, model.radius, model.slantLength), [&](int points) {
            const CircularIntegrals c(model, k, points);
            std::vector<cplx> out;
            for (double t : kCheckThetas) {
                cplx a0, a2;
                c.at(t, a0, a2);
                out.push_back(a0 - a2);
                out.push_back(a0 + a2);
                out.push_back(a2);
            }
            return out;
        });
    const CircularIntegrals c(model, k, n);
    // |E|^2 of the far field as the directivity: (4 pi / lambda^2) |F|^2 / P
    // on the axis, F the radiation integral of E_x (or E_y).
    const double scale = std::sqrt(4 * kPi / (wavelength * wavelength * c.power));

    FrequencyField f;
    f.thetaDeg = sampling.thetas();
    for (int cut = 0; cut < 3; ++cut) {
        f.cuts[cut].phiDeg = kCutPhiDeg[cut];
        f.cuts[cut].co.reserve(f.thetaDeg.size());
        f.cuts[cut].cx.reserve(f.thetaDeg.size());
    }
    for (double t : f.thetaDeg) {
        cplx a0, a2;
        c.at(t, a0, a2);
        const double h = huygens(t) * scale * kPi;
        // F_x = pi (A0 - A2 cos 2phi), F_y = -pi A2 sin 2phi.
        f.cuts[kCutE].co.push_back(h * (a0 - a2));
        f.cuts[kCutE].cx.push_back(0.0);
        f.cuts[kCut45].co.push_back(h * a0);
        f.cuts[kCut45].cx.push_back(-h * a2);
        f.cuts[kCutH].co.push_back(h * (a0 + a2));
        f.cuts[kCutH].cx.push_back(0.0);
    }
    cplx a0, a2;
    c.at(0, a0, a2);
    f.directivity = std::norm(scale * kPi * (a0 - a2));
    return f;
}

namespace {

// The one-dimensional integrals of the pyramidal aperture:
// Ix(p) = int_{-B/2}^{B/2} e^{i k x^2 / (2 rho_E)} e^{-i p x} dx and
// Iy(q) = int_{-A/2}^{A/2} cos(pi y / A) e^{i k y^2 / (2 rho_H)} e^{-i q y} dy,
// both even in their argument.
struct PyramidalIntegrals {
    std::vector<double> x, wx, y, wy;
    std::vector<cplx> ex, ey;

    PyramidalIntegrals(const PyramidalModel& m, double k, int n) {
        const Quadrature q = gaussLegendre(n);
        for (int i = 0; i < n; ++i) {
            x.push_back(q.t[i] * m.height / 2);
            wx.push_back(q.w[i] * m.height);  // both halves
            ex.push_back(std::polar(1.0, phaseOf(k, x.back(), m.slantRadiusE)));
            y.push_back(q.t[i] * m.width / 2);
            wy.push_back(q.w[i] * m.width);
            ey.push_back(std::cos(kPi * y.back() / m.width) *
                         std::polar(1.0, phaseOf(k, y.back(), m.slantRadiusH)));
        }
    }
    cplx ix(double p) const {
        cplx s = 0;
        for (std::size_t i = 0; i < x.size(); ++i) s += ex[i] * (wx[i] * std::cos(p * x[i]));
        return s;
    }
    cplx iy(double q) const {
        cplx s = 0;
        for (std::size_t i = 0; i < y.size(); ++i) s += ey[i] * (wy[i] * std::cos(q * y[i]));
        return s;
    }
};

}  // namespace

FrequencyField pyramidalApertureField(const PyramidalModel& model, double wavelength,
                                      const Sampling& sampling) {
    const double k = 2 * kPi / wavelength;
    const double root2 = std::sqrt(2.0);
    const double range = std::max(k * model.height / 2 + phaseOf(k, model.height / 2, model.slantRadiusE),
                                  k * model.width / 2 + phaseOf(k, model.width / 2, model.slantRadiusH));
    const int n = convergedPoints(range, [&](int points) {
        const PyramidalIntegrals p(model, k, points);
        std::vector<cplx> out;
        for (double t : kCheckThetas) {
            const double u = k * std::sin(t * kDeg);
            out.push_back(p.ix(u) * p.iy(0));
            out.push_back(p.ix(0) * p.iy(u));
            out.push_back(p.ix(u / root2) * p.iy(u / root2));
        }
        return out;
    });
    const PyramidalIntegrals p(model, k, n);
    const double power = model.height * model.width / 2;
    const double scale = std::sqrt(4 * kPi / (wavelength * wavelength * power));
    const cplx ix0 = p.ix(0), iy0 = p.iy(0);

    FrequencyField f;
    f.thetaDeg = sampling.thetas();
    for (int cut = 0; cut < 3; ++cut) f.cuts[cut].phiDeg = kCutPhiDeg[cut];
    for (double t : f.thetaDeg) {
        const double u = k * std::sin(t * kDeg);
        const double h = huygens(t) * scale;
        f.cuts[kCutE].co.push_back(h * p.ix(u) * iy0);
        f.cuts[kCut45].co.push_back(h * p.ix(u / root2) * p.iy(u / root2));
        f.cuts[kCutH].co.push_back(h * ix0 * p.iy(u));
        for (Cut& c : f.cuts) c.cx.push_back(0.0);
    }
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

namespace {

// The mode as its type and indices make it ("TM01"), with the object's name
// when that names another ("TE00 (the object TE11)").
std::string modeText(const WaveguideMode& m) {
    const std::string made = std::string(m.te ? "TE" : "TM") + std::to_string(m.m) + std::to_string(m.n);
    return made == m.name ? made : made + " (the object " + m.name + ")";
}

}  // namespace

std::vector<FrequencyField> apertureMethod(const HornSetup& setup, const Sampling& sampling) {
    // The mode each kind's aperture field is: TE11 in a circular port; in
    // the rectangular port the mode with one half wave across the width (y)
    // and the electric field along x.
    const WaveguideMode& m = setup.mode;
    if (setup.isCircular() && (!m.te || m.m != 1 || m.n != 1))
        view::refuse(setup.file, "the port mode " + modeText(m) + " is not TE11, the mode the " +
                                     hornKindText(setup.kind) + " is designed for");
    if (!setup.isCircular() && (!m.te || m.m != 0 || m.n != 1))
        view::refuse(setup.file,
                     "the port mode " + modeText(m) +
                         " is not TE01 (one half wave across the y width, the field along x), the mode "
                         "the pyramidal horn is designed for");
    std::vector<FrequencyField> out;
    for (double f : setup.frequenciesGHz) {
        const double lambda = setup.wavelength(f);
        // Aperture theory needs an aperture of some size.
        const double smallest = setup.isCircular() ? 2 * setup.circular.radius
                                                   : std::min(setup.pyramidal.height, setup.pyramidal.width);
        if (smallest < kSmallestAperture * lambda)
            view::refuse(setup.file, "at " + plainReal(f) + " GHz the aperture is " +
                                         plainReal(smallest / lambda) +
                                         " wavelengths across, too small for the aperture method (at least " +
                                         plainReal(kSmallestAperture) + ")");
        FrequencyField field;
        try {
            field = setup.isCircular() ? circularApertureField(circularModel(setup), lambda, sampling)
                                       : pyramidalApertureField(pyramidalModel(setup), lambda, sampling);
        } catch (const RunError& e) {
            view::refuse(setup.file, "at " + plainReal(f) + " GHz " + e.what());
        }
        field.frequencyGHz = f;
        out.push_back(std::move(field));
    }
    return out;
}

}  // namespace horn::sim
