#include "waveguide.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "horn_limits.hpp"

namespace horn::modes {

namespace {

constexpr double kPi = std::numbers::pi;

// The C library's jn (recurrences from its j0 and j1), several times as
// fast as std::cyl_bessel_j and within 1e-13 of it at these orders.
double besselJ(int m, double x) { return ::jn(m, x); }

double besselJPrime(int m, double x) {
    if (m == 0) return -besselJ(1, x);
    return (besselJ(m - 1, x) - besselJ(m + 1, x)) / 2;
}

// J_m(x) and J'_m(x); for order 1 (every horn's) from the C library's j0
// and j1 directly (eight times as fast as std::cyl_bessel_j; they differ by
// at most 1.2e-13 up to x = 400).
struct BesselPair {
    double j, jPrime;
};

BesselPair bessel(int m, double x) {
    if (m == 1 && x > 0) {
        const double j1 = ::j1(x);
        return {j1, ::j0(x) - j1 / x};
    }
    return {besselJ(m, x), besselJPrime(m, x)};
}

// The angular integral of cos^2 m phi (or sin^2 m phi) over a turn; order 0
// has no angular factor.
double angular(int m) { return m == 0 ? 2 * kPi : kPi; }

Mode makeMode(int m, bool te, int n, double x) {
    Mode md;
    md.te = te;
    md.n = n;
    md.x = x;
    // The integral of (m / rho)^2 J^2 + p^2 J'^2 over the guide: Lommel.
    md.edge = te ? besselJ(m, md.x) : besselJPrime(m, md.x);
    md.norm = angular(m) / 2 * (te ? md.x * md.x - m * m : md.x * md.x) * md.edge * md.edge;
    return md;
}

}  // namespace

ModeTable::ModeTable(int m) : m_(m) {}

void ModeTable::extend(double xMax) {
    // The zeros come from one scan from 0 each time: ask for at least twice
    // as many as there are, and enough (zeros lie about pi apart) to pass
    // xMax.
    for (std::vector<Mode>* kind : {&te_, &tm_}) {
        const bool te = kind == &te_;
        while (kind->empty() || kind->back().x < xMax) {
            const int have = static_cast<int>(kind->size());
            const int want =
                std::max(2 * have, have + 2 + static_cast<int>((xMax - (have ? kind->back().x : 0)) / 3));
            const std::vector<double> zeros = besselZeros(m_, want, te);
            for (int n = have + 1; n <= want; ++n) kind->push_back(makeMode(m_, te, n, zeros[n - 1]));
        }
    }
}

std::vector<Mode> ModeTable::below(double xMax) {
    extend(xMax);
    std::vector<Mode> out;
    for (const Mode& md : te_)
        if (md.x < xMax) out.push_back(md);
    for (const Mode& md : tm_)
        if (md.x < xMax) out.push_back(md);
    std::sort(out.begin(), out.end(), [](const Mode& a, const Mode& b) { return a.x < b.x; });
    return out;
}

std::vector<Mode> ModeTable::first(int count) {
    // The count-th zero lies below pi (count + m / 2 + 1) for both kinds
    // together (each kind's n-th zero is above (n + m/2 - 1/2) pi roughly).
    double xMax = kPi * (count / 2.0 + m_ / 2.0 + 2);
    std::vector<Mode> all = below(xMax);
    while (static_cast<int>(all.size()) < count) all = below(xMax *= 1.5);
    all.resize(count);
    return all;
}

GuideModes guideModes(double radius, std::vector<Mode> modes, double k) {
    GuideModes g;
    g.radius = radius;
    g.modes = std::move(modes);
    for (const Mode& md : g.modes) {
        const double kc = md.x / radius;
        const double d = k * k - kc * kc;
        // At cut-off exactly the impedance would be infinite: a sliver off.
        const double floor = 1e-14 * k * k;
        const cplx beta = d > floor ? cplx(std::sqrt(d), 0) : cplx(0, std::sqrt(std::max(-d, floor)));
        const cplx z = md.te ? k / beta : beta / k;
        g.beta.push_back(beta);
        g.rootZ.push_back(std::sqrt(z));
        g.propagates.push_back(d > floor);
    }
    return g;
}

NearCoupling nearCoupling(int m, const Mode& s, double t) {
    // With u = t - x, the integral is x^2 e N / D (TE: N = t J'(t),
    // D = x^2 - t^2) or x e N / D (TM: N = t^2 J(t), D = t^2 - x^2), N and
    // D both vanishing at u = 0: N = N1 u + N2 u^2 / 2 + N3 u^3 / 6 from
    // Bessel's equation, D = -+u (2 x + u), so N / D = +-(g0 + g1 u + g2 u^2).
    const double x = s.x, e = s.edge, mm = static_cast<double>(m) * m, u = t - x;
    double n1, n2, n3, scale;
    if (s.te) {
        n1 = (mm / x - x) * e;
        n2 = -(mm / (x * x) + 1) * e;
        n3 = e * (2 * mm + (x * x - mm) * (x * x - mm)) / (x * x * x);
        scale = -x * x * e;
    } else {
        n1 = x * x * e;
        n2 = 3 * x * e;
        n3 = (2 + mm - x * x) * e;
        scale = x * e;
    }
    const double g0 = n1 / (2 * x), g1 = (n2 / 2 - n1 / (2 * x)) / (2 * x),
                 g2 = (n3 / 6 - n2 / (4 * x) + n1 / (4 * x * x)) / (2 * x);
    return {scale * (g0 + u * (g1 + u * g2)), scale * (g1 + 2 * g2 * u)};
}

namespace {

// The coupling integral with the large guide's J_m(q a), J'_m(q a) given.
double couplingWith(int m, const Mode& s, double a, const Mode& l, double b, double jq, double jqd) {
    const double p = s.x / a, q = l.x / b;
    const bool same = std::abs(q * a - s.x) <= kSameWavenumber * s.x;
    double integral = 0;
    if (s.te && l.te) {
        // p^2 a q J_m(pa) J'_m(qa) / (p^2 - q^2)
        integral = same ? nearCoupling(m, s, q * a).integral : p * p * a * q * s.edge * jqd / (p * p - q * q);
    } else if (!s.te && !l.te) {
        // a p J'_m(pa) J_m(qa) q^2 / (q^2 - p^2)
        integral = same ? nearCoupling(m, s, q * a).integral : a * p * s.edge * jq * q * q / (q * q - p * p);
    } else if (s.te && !l.te) {
        integral = m * s.edge * jq;  // m J_m(pa) J_m(qa)
    }                                // TM of the small guide has no TE part in the large one
    return angular(m) * integral / std::sqrt(s.norm * l.norm);
}

}  // namespace

double coupling(int m, const Mode& s, double a, const Mode& l, double b) {
    const BesselPair j = bessel(m, l.x / b * a);
    return couplingWith(m, s, a, l, b, j.j, j.jPrime);
}

std::vector<double> couplingIntegrals(int m, double a, const std::vector<Mode>& small, double b,
                                      const std::vector<Mode>& large) {
    const std::size_t n1 = small.size();
    std::vector<double> x(n1 * large.size());
    for (std::size_t k = 0; k < large.size(); ++k) {
        const Mode& l = large[k];
        const BesselPair j = bessel(m, l.x / b * a);
        for (std::size_t i = 0; i < n1; ++i)
            x[i + k * n1] = couplingWith(m, small[i], a, l, b, j.j, j.jPrime);
    }
    return x;
}

Matrix scaledCoupling(const std::vector<double>& x, const GuideModes& small, const GuideModes& large) {
    Matrix mm;
    scaledCoupling(x, small, large, mm);
    return mm;
}

void scaledCoupling(const std::vector<double>& x, const GuideModes& small, const GuideModes& large,
                    Matrix& mm) {
    const int n1 = small.size(), n2 = large.size();
    mm.reshape(n1, n2);
    for (int k = 0; k < n2; ++k) {
        const cplx over = 1.0 / large.rootZ[k];
        const double* column = &x[static_cast<std::size_t>(k) * n1];
        cplx* out = &mm(0, k);
        for (int i = 0; i < n1; ++i) out[i] = times(small.rootZ[i], column[i] * over);
    }
}

Matrix couplingMatrix(int m, const GuideModes& small, const GuideModes& large) {
    return scaledCoupling(couplingIntegrals(m, small.radius, small.modes, large.radius, large.modes), small,
                          large);
}

Gsm stepFromCoupling(const Matrix& mm) {
    const int n1 = mm.rows, n2 = mm.cols;
    const Matrix mt = mm.transposed();
    Matrix a = Matrix::identity(n1);
    multiply(mm, mt, a, 1.0, 1.0);  // I + M M^T
    // a [Y | S12] = [2 I | 2 M]; S11 = Y - I.
    Matrix rhs(n1, n1 + n2);
    for (int i = 0; i < n1; ++i) rhs(i, i) = 2;
    for (int k = 0; k < n2; ++k)
        for (int i = 0; i < n1; ++i) rhs(i, n1 + k) = 2.0 * mm(i, k);
    if (!solveInPlace(a, rhs)) throw std::runtime_error("a step's matching equations are singular");
    Gsm g;
    g.s11 = Matrix(n1, n1);
    g.s12 = Matrix(n1, n2);
    for (int j = 0; j < n1; ++j)
        for (int i = 0; i < n1; ++i) g.s11(i, j) = rhs(i, j) - (i == j ? 1.0 : 0.0);
    for (int k = 0; k < n2; ++k)
        for (int i = 0; i < n1; ++i) g.s12(i, k) = rhs(i, n1 + k);
    // S21 = M^T (I + S11) = 2 M^T (I + M M^T)^-1 = S12^T (reciprocity).
    g.s21 = g.s12.transposed();
    g.s22 = Matrix::identity(n2);
    multiply(mt, g.s12, g.s22, 1.0, -1.0);
    return g;
}

namespace {

// The step from the small guide (port 1) to the large one (port 2).
Gsm stepUp(int m, const GuideModes& small, const GuideModes& large) {
    return stepFromCoupling(couplingMatrix(m, small, large));
}

}  // namespace

Gsm junction(int m, const GuideModes& from, const GuideModes& to) {
    if (from.radius <= to.radius) return stepUp(m, from, to);
    Gsm up = stepUp(m, to, from);
    Gsm g;
    g.s11 = std::move(up.s22);
    g.s12 = std::move(up.s21);
    g.s21 = std::move(up.s12);
    g.s22 = std::move(up.s11);
    return g;
}

Gsm uniform(const GuideModes& g, double length) {
    const int n = g.size();
    Gsm s{Matrix(n, n), Matrix(n, n), Matrix(n, n), Matrix(n, n)};
    for (int i = 0; i < n; ++i) s.s12(i, i) = s.s21(i, i) = std::exp(cplx(0, 1) * g.beta[i] * length);
    return s;
}

Gsm star(const Gsm& a, const Gsm& b) {
    const int p = a.left(), n = a.right(), q = b.right();
    // Q = I - A22 B11;  Q [T1 | T2] = [A21 | A22 B12].
    Matrix qm = Matrix::identity(n);
    multiply(a.s22, b.s11, qm, -1.0, 1.0);
    Matrix rhs(n, p + q);
    std::copy(a.s21.v.begin(), a.s21.v.end(), rhs.v.begin());
    Matrix a22b12 = product(a.s22, b.s12);
    std::copy(a22b12.v.begin(), a22b12.v.end(), rhs.v.begin() + static_cast<std::ptrdiff_t>(n) * p);
    if (!solveInPlace(qm, rhs)) throw std::runtime_error("the cascade's interaction matrix is singular");
    // B21 [T1 | T2] = [S21 | S22 - B22].
    const Matrix bt = product(b.s21, rhs);
    Gsm s;
    s.s21 = Matrix(q, p);
    std::copy(bt.v.begin(), bt.v.begin() + static_cast<std::ptrdiff_t>(q) * p, s.s21.v.begin());
    s.s22 = b.s22;
    for (std::size_t i = 0; i < s.s22.v.size(); ++i) s.s22.v[i] += bt.v[static_cast<std::size_t>(q) * p + i];
    // S11 = A11 + A12 B11 T1;  S12 = S21^T (both parts reciprocal).
    Matrix t1(n, p);
    std::copy(rhs.v.begin(), rhs.v.begin() + static_cast<std::ptrdiff_t>(n) * p, t1.v.begin());
    s.s11 = a.s11;
    multiply(a.s12, product(b.s11, t1), s.s11, 1.0, 1.0);
    s.s12 = s.s21.transposed();
    return s;
}

void propagate(Gsm& a, const GuideModes& g, double length) {
    const int n = g.size(), p = a.left();
    std::vector<cplx> e(n);
    for (int i = 0; i < n; ++i) e[i] = std::exp(cplx(0, 1) * g.beta[i] * length);
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) a.s21(i, j) *= e[i];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < p; ++i) a.s12(i, j) *= e[j];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) a.s22(i, j) *= e[i] * e[j];
}

}  // namespace horn::modes
