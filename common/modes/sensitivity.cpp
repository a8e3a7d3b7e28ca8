#include "sensitivity.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace horn::modes {

namespace {

constexpr double kPi = std::numbers::pi;

double angular(int m) { return m == 0 ? 2 * kPi : kPi; }

std::vector<cplx> phases(const GuideModes& g, double length) {
    std::vector<cplx> e(g.size());
    for (int i = 0; i < g.size(); ++i) e[i] = std::exp(cplx(0, 1) * g.beta[i] * length);
    return e;
}

// What lies to the right of a plane, as far as the sweeps need it: its
// reflection R11 and its transmission R12 from the aperture's modes.
struct RightPart {
    Matrix r11, r12;
};

// What lies to the left of a plane: its reflection L22 and the wave L21 e_p
// that the exciting mode sends through it.
struct LeftPart {
    Matrix l22;
    std::vector<cplx> through;
};

// A uniform length of guide (phases e) before the right part r.
void prependUniform(RightPart& r, const std::vector<cplx>& e) {
    const int n = r.r11.rows;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) r.r11(i, j) *= e[i] * e[j];
    for (int j = 0; j < r.r12.cols; ++j)
        for (int i = 0; i < n; ++i) r.r12(i, j) *= e[i];
}

// A uniform length of guide after the left part l.
void appendUniform(LeftPart& l, const std::vector<cplx>& e) {
    const int n = l.l22.rows;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) l.l22(i, j) *= e[i] * e[j];
    for (int i = 0; i < n; ++i) l.through[i] *= e[i];
}

// The step a before the right part r (the star product's parts it needs):
// (I - A22 R11) [X | Y] = [A21 | A22 R12], R11' = A11 + A12 R11 X,
// R12' = A12 (R12 + R11 Y).
void prependStep(const Gsm& a, RightPart& r) {
    const int n = a.right(), left = a.left(), q = r.r12.cols;
    Matrix qm = Matrix::identity(n);
    multiply(a.s22, r.r11, qm, -1.0, 1.0);
    Matrix rhs(n, left + q);
    std::copy(a.s21.v.begin(), a.s21.v.end(), rhs.v.begin());
    const Matrix a22r12 = product(a.s22, r.r12);
    std::copy(a22r12.v.begin(), a22r12.v.end(), rhs.v.begin() + static_cast<std::ptrdiff_t>(n) * left);
    if (!solveInPlace(qm, rhs)) throw std::runtime_error("the cascade's interaction matrix is singular");
    const Matrix rx = product(r.r11, rhs);  // R11 [X | Y]
    Matrix r11 = a.s11;
    Matrix head(n, left), tail = r.r12;
    std::copy(rx.v.begin(), rx.v.begin() + static_cast<std::ptrdiff_t>(n) * left, head.v.begin());
    for (std::size_t i = 0; i < tail.v.size(); ++i) tail.v[i] += rx.v[static_cast<std::size_t>(n) * left + i];
    multiply(a.s12, head, r11, 1.0, 1.0);
    r.r11 = std::move(r11);
    r.r12 = product(a.s12, tail);
}

// The step a after the left part l: (I - A11 L22) [X | y] = [A12 | A11 v],
// L22' = A22 + A21 L22 X, v' = A21 (v + L22 y).
void appendStep(LeftPart& l, const Gsm& a) {
    const int n = a.left(), right = a.right();
    Matrix qm = Matrix::identity(n);
    multiply(a.s11, l.l22, qm, -1.0, 1.0);
    Matrix rhs(n, right + 1);
    std::copy(a.s12.v.begin(), a.s12.v.end(), rhs.v.begin());
    for (int i = 0; i < n; ++i) {
        cplx sum = 0;
        for (int k = 0; k < n; ++k) sum += a.s11(i, k) * l.through[k];
        rhs(i, right) = sum;
    }
    if (!solveInPlace(qm, rhs)) throw std::runtime_error("the cascade's interaction matrix is singular");
    const Matrix lx = product(l.l22, rhs);  // L22 [X | y]
    Matrix head(n, right);
    std::copy(lx.v.begin(), lx.v.begin() + static_cast<std::ptrdiff_t>(n) * right, head.v.begin());
    Matrix l22 = a.s22;
    multiply(a.s21, head, l22, 1.0, 1.0);
    std::vector<cplx> through(right);
    for (int k = 0; k < n; ++k) {
        const cplx w = l.through[k] + lx(k, right);
        for (int i = 0; i < right; ++i) through[i] += a.s21(i, k) * w;
    }
    l.l22 = std::move(l22);
    l.through = std::move(through);
}

// The step on the left of section i, from guide i - 1 to guide i.
struct Step {
    bool up = true;  // the small guide on the left
    int small = 0;   // the sections on either side
    int large = 0;
    Matrix m;  // small x large
};

Step stepAt(const Cascade& c, const std::vector<GuideModes>& g, int i) {
    Step s;
    s.up = c.sections()[i - 1].radius <= c.sections()[i].radius;
    s.small = s.up ? i - 1 : i;
    s.large = s.up ? i : i - 1;
    s.m = scaledCoupling(c.couplings()[i], g[s.small], g[s.large]);
    return s;
}

// The waves in one plane of a guide (a right-going, b left-going): column 0
// for the exciting mode from the port, column 1 + q for aperture mode q
// coming back from the aperture.
struct Waves {
    Matrix a, b;
};

// Where the partial cascade from the port (l) meets the one to the aperture
// (r): (I - L22 R11) a = [L21 e_p | L22 R12], b = R11 a + [0 | R12].
Waves meet(const LeftPart& l, const RightPart& r) {
    const int n = r.r11.rows, q = r.r12.cols;
    Matrix qm = Matrix::identity(n);
    multiply(l.l22, r.r11, qm, -1.0, 1.0);
    Waves w;
    w.a = Matrix(n, 1 + q);
    for (int i = 0; i < n; ++i) w.a(i, 0) = l.through[i];
    const Matrix lr = product(l.l22, r.r12);
    std::copy(lr.v.begin(), lr.v.end(), w.a.v.begin() + n);
    if (!solveInPlace(qm, w.a)) throw std::runtime_error("the cascade's interaction matrix is singular");
    w.b = product(r.r11, w.a);
    for (int j = 0; j < q; ++j)
        for (int i = 0; i < n; ++i) w.b(i, 1 + j) += r.r12(i, j);
    return w;
}

// The waves at a section's right end from those at its left end: the
// right-going ones carried along (a E), the left-going ones from what lies
// to the right (b = R11 a + [0 | R12]): the way that does not divide by E.
Waves along(const Waves& left, const std::vector<cplx>& e, const RightPart& r) {
    Waves w;
    w.a = left.a;
    for (int j = 0; j < w.a.cols; ++j)
        for (int i = 0; i < w.a.rows; ++i) w.a(i, j) *= e[i];
    w.b = product(r.r11, w.a);
    for (int j = 0; j < r.r12.cols; ++j)
        for (int i = 0; i < w.b.rows; ++i) w.b(i, 1 + j) += r.r12(i, j);
    return w;
}

// d ln sqrt(Z) / d radius of each mode of guide g (Z = k / beta for TE,
// beta / k for TM; beta^2 = k^2 - (x / a)^2).
std::vector<double> rootImpedanceSlope(const GuideModes& g) {
    std::vector<double> out(g.size());
    for (int i = 0; i < g.size(); ++i) {
        const double x = g.modes[i].x, a = g.radius;
        const double b2 = (g.beta[i] * g.beta[i]).real();
        const double lnBeta = x * x / (a * a * a) / b2;  // d ln beta / d a
        out[i] = (g.modes[i].te ? -0.5 : 0.5) * lnBeta;
    }
    return out;
}

struct BesselPair {
    double j, jPrime;
};

BesselPair bessel(int m, double x) {
    if (m == 0) return {::j0(x), -::j1(x)};
    if (m == 1) {
        const double j1 = ::j1(x);
        return {j1, ::j0(x) - j1 / x};
    }
    return {::jn(m, x), (::jn(m - 1, x) - ::jn(m + 1, x)) / 2};
}

// dM / d(small radius) and dM / d(large radius) of a step.
void couplingDerivatives(int order, const Step& s, const std::vector<GuideModes>& g, Matrix& bySmall,
                         Matrix& byLarge) {
    const GuideModes &gs = g[s.small], &gl = g[s.large];
    const int n1 = gs.size(), n2 = gl.size();
    const double a = gs.radius, b = gl.radius;
    const std::vector<double> zs = rootImpedanceSlope(gs), zl = rootImpedanceSlope(gl);
    bySmall = Matrix(n1, n2);
    byLarge = Matrix(n1, n2);
    for (int k = 0; k < n2; ++k) {
        const Mode& l = gl.modes[k];
        const double t = l.x * a / b;
        const BesselPair j = bessel(order, t);
        const cplx over = 1.0 / gl.rootZ[k];
        for (int i = 0; i < n1; ++i) {
            const double slope = couplingSlope(order, gs.modes[i], l, t, j.j, j.jPrime);
            const cplx scaled = times(gs.rootZ[i], slope * over);
            const cplx mm = s.m(i, k);
            bySmall(i, k) = zs[i] * mm + scaled * (l.x / b);
            byLarge(i, k) = -scaled * (l.x * a / (b * b)) - mm * zl[k];
        }
    }
}

// Adds -(V_u^T dM I_v + V_v^T dM I_u) / 2 to the reflection's and each
// aperture mode's derivative: vs, il the small side's voltages and the
// large side's currents, column 0 the exciting wave v, the others u.
void addStep(const Matrix& dm, const Matrix& vs, const Matrix& il, cplx& reflection,
             std::vector<cplx>& forward) {
    const int n1 = dm.rows, n2 = dm.cols, q = static_cast<int>(forward.size());
    // dM I_v (n1) and dM^T V_v (n2).
    std::vector<cplx> dmi(n1), dmtv(n2);
    for (int k = 0; k < n2; ++k) {
        cplx sum = 0;
        for (int i = 0; i < n1; ++i) {
            dmi[i] += dm(i, k) * il(k, 0);
            sum += dm(i, k) * vs(i, 0);
        }
        dmtv[k] = sum;
    }
    cplx r = 0;
    for (int i = 0; i < n1; ++i) r += vs(i, 0) * dmi[i];
    reflection -= r;
    for (int j = 0; j < q; ++j) {
        cplx sum = 0;
        for (int i = 0; i < n1; ++i) sum += vs(i, 1 + j) * dmi[i];
        for (int k = 0; k < n2; ++k) sum += dmtv[k] * il(k, 1 + j);
        forward[j] -= 0.5 * sum;
    }
}

// A uniform section's part: d E_i (u_left,i v_right,i + u_right,i v_left,i)
// with the waves arriving at its left end (a of `left`) and right end (b
// of `right`).
void addUniform(const std::vector<cplx>& de, const Waves& left, const Waves& right, cplx& reflection,
                std::vector<cplx>& forward) {
    const int n = static_cast<int>(de.size()), q = static_cast<int>(forward.size());
    for (int i = 0; i < n; ++i) reflection += 2.0 * de[i] * left.a(i, 0) * right.b(i, 0);
    for (int j = 0; j < q; ++j) {
        cplx sum = 0;
        for (int i = 0; i < n; ++i)
            sum += de[i] * (left.a(i, 1 + j) * right.b(i, 0) + right.b(i, 1 + j) * left.a(i, 0));
        forward[j] += sum;
    }
}

}  // namespace

double couplingSlope(int m, const Mode& s, const Mode& l, double t, double jt, double jtPrime) {
    const double xs = s.x, e = s.edge;
    // Within kSameWavenumber of the small mode's own zero the integral is a
    // polynomial in t (waveguide.hpp): its slope.
    const bool same = std::abs(t - xs) <= kSameWavenumber * xs;
    double slope = 0;
    if (s.te && l.te) {
        // xs^2 e t J'(t) / (xs^2 - t^2); d/dt [t J'] = (m^2 / t - t) J.
        const double d = xs * xs - t * t;
        slope = same ? nearCoupling(m, s, t).slope
                     : xs * xs * e * ((m * m / t - t) * jt * d + 2 * t * t * jtPrime) / (d * d);
    } else if (!s.te && !l.te) {
        // xs e t^2 J(t) / (t^2 - xs^2)
        const double d = t * t - xs * xs;
        slope = same ? nearCoupling(m, s, t).slope
                     : xs * e * (-2 * t * xs * xs * jt + t * t * jtPrime * d) / (d * d);
    } else if (s.te && !l.te) {
        slope = m * e * jtPrime;  // m e J(t)
    }
    return angular(m) * slope / std::sqrt(s.norm * l.norm);
}

Sensitivities sensitivities(const Cascade& c, double k, Excitation excitation) {
    Sensitivities out;
    out.response = c.solve(k, excitation);
    const std::vector<Section>& sections = c.sections();
    const int count = static_cast<int>(sections.size());
    for (int i = 1; i < count; ++i)
        if (c.couplings()[i].empty())
            throw std::invalid_argument("two neighbouring sections have the same radius");
    std::vector<GuideModes> g;
    std::vector<std::vector<cplx>> e;
    for (int i = 0; i < count; ++i) {
        g.push_back(guideModes(sections[i].radius, c.modes()[i], k));
        e.push_back(phases(g[i], sections[i].length));
    }
    const int port = out.response.portIndex, q = g.back().size();
    std::vector<Step> steps(count);
    std::vector<Gsm> stepGsms(count);
    for (int i = 1; i < count; ++i) {
        steps[i] = stepAt(c, g, i);
        stepGsms[i] = junction(c.order(), g[i - 1], g[i]);
    }

    // From the aperture back: the reflection and transmission of everything
    // to the right of each section's right end and of its left end.
    std::vector<RightPart> right(count), left(count);
    RightPart r{Matrix(q, q), Matrix::identity(q)};  // the matched aperture
    for (int i = count; i-- > 0;) {
        right[i] = r;
        prependUniform(r, e[i]);
        left[i] = r;
        if (i > 0) prependStep(stepGsms[i], r);
    }

    out.reflectedByRadius.assign(count, 0);
    out.reflectedByLength.assign(count, 0);
    out.forwardByRadius.assign(count, std::vector<cplx>(q));
    out.forwardByLength.assign(count, std::vector<cplx>(q));
    // From the port on: the waves at each end of each section, and each
    // element's part.
    const int n0 = g.front().size();
    LeftPart l{Matrix(n0, n0), std::vector<cplx>(n0)};  // the matched port
    l.through[port] = 1;
    Waves before;  // at the right end of the section before
    for (int i = 0; i < count; ++i) {
        if (i > 0) appendStep(l, stepGsms[i]);
        const Waves atLeft = meet(l, left[i]);
        const Waves atRight = along(atLeft, e[i], right[i]);
        if (i + 1 < count) appendUniform(l, e[i]);
        // The section's own length and radius.
        std::vector<cplx> byLength(g[i].size()), byRadius(g[i].size());
        for (int j = 0; j < g[i].size(); ++j) {
            const cplx beta = g[i].beta[j];
            const double x = g[i].modes[j].x, a = g[i].radius;
            byLength[j] = cplx(0, 1) * beta * e[i][j];
            byRadius[j] = cplx(0, 1) * sections[i].length * (x * x / (a * a * a)) / beta * e[i][j];
        }
        addUniform(byLength, atLeft, atRight, out.reflectedByLength[i], out.forwardByLength[i]);
        addUniform(byRadius, atLeft, atRight, out.reflectedByRadius[i], out.forwardByRadius[i]);
        // The step on its left: both radii.
        if (i > 0) {
            const Step& s = steps[i];
            const Waves& small = s.up ? before : atLeft;
            const Waves& large = s.up ? atLeft : before;
            // Voltages on the small side; currents leaving on the large side.
            Matrix vs = small.a, il = large.a;
            for (std::size_t j = 0; j < vs.v.size(); ++j) vs.v[j] += small.b.v[j];
            const double sign = s.up ? 1 : -1;
            for (std::size_t j = 0; j < il.v.size(); ++j) il.v[j] = sign * (large.a.v[j] - large.b.v[j]);
            Matrix bySmall, byLarge;
            couplingDerivatives(c.order(), s, g, bySmall, byLarge);
            addStep(bySmall, vs, il, out.reflectedByRadius[s.small], out.forwardByRadius[s.small]);
            addStep(byLarge, vs, il, out.reflectedByRadius[s.large], out.forwardByRadius[s.large]);
        }
        before = atRight;
    }
    return out;
}

}  // namespace horn::modes
