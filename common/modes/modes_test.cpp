// The mode-matching solver against what any lossless, reciprocal junction
// and any uniform guide must satisfy, and against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "cascade.hpp"
#include "radiation.hpp"
#include "regions.hpp"

namespace horn::modes {
namespace {

constexpr double kPi = std::numbers::pi;

// The whole S of a GSM, ports 1 then 2.
Matrix whole(const Gsm& g) {
    const int n1 = g.left(), n2 = g.right();
    Matrix s(n1 + n2, n1 + n2);
    for (int j = 0; j < n1; ++j) {
        for (int i = 0; i < n1; ++i) s(i, j) = g.s11(i, j);
        for (int i = 0; i < n2; ++i) s(n1 + i, j) = g.s21(i, j);
    }
    for (int j = 0; j < n2; ++j) {
        for (int i = 0; i < n1; ++i) s(i, n1 + j) = g.s12(i, j);
        for (int i = 0; i < n2; ++i) s(n1 + i, n1 + j) = g.s22(i, j);
    }
    return s;
}

std::vector<int> propagating(const GuideModes& a, const GuideModes& b) {
    std::vector<int> p;
    for (int i = 0; i < a.size(); ++i)
        if (a.propagates[i]) p.push_back(i);
    for (int i = 0; i < b.size(); ++i)
        if (b.propagates[i]) p.push_back(a.size() + i);
    return p;
}

// max |(S^H S - I)_ij| over the propagating modes, and max |S - S^T|.
void checkLosslessReciprocal(const Gsm& g, const GuideModes& a, const GuideModes& b, double tol) {
    const Matrix s = whole(g);
    const std::vector<int> p = propagating(a, b);
    double unitary = 0, symmetric = 0;
    for (int i : p)
        for (int j : p) {
            cplx sum = 0;
            for (int k : p) sum += std::conj(s(k, i)) * s(k, j);
            unitary = std::max(unitary, std::abs(sum - (i == j ? 1.0 : 0.0)));
        }
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.cols; ++j) symmetric = std::max(symmetric, std::abs(s(i, j) - s(j, i)));
    EXPECT_LT(unitary, tol);
    EXPECT_LT(symmetric, tol);
}

double maxDifference(const Matrix& a, const Matrix& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.v.size(); ++i) d = std::max(d, std::abs(a.v[i] - b.v[i]));
    return d;
}

TEST(Junction, LosslessStepIsUnitaryAndReciprocal) {
    ModeTable table(1);
    struct Case {
        double a, b, k;
        int modes;
    };
    // Radii 10 -> 15, 10 -> 40 (four and fourteen propagating modes in the
    // large guide), up and down.
    for (const Case c : {Case{10, 15, 0.5, 30}, Case{10, 40, 0.5, 60}, Case{5, 6, 0.45, 12}}) {
        const std::vector<Section> up = {{c.a, 0}, {c.b, 0}}, down = {{c.b, 0}, {c.a, 0}};
        const double kcMax = table.first(c.modes).back().x / c.b * (1 + 1e-12);
        const GuideModes ga = guideModes(c.a, table.below(kcMax * c.a), c.k);
        const GuideModes gb = guideModes(c.b, table.below(kcMax * c.b), c.k);
        checkLosslessReciprocal(junction(1, ga, gb), ga, gb, 1e-10);
        checkLosslessReciprocal(junction(1, gb, ga), gb, ga, 1e-10);
    }
}

TEST(Junction, AStepIsTheOverlapJunctionOverTheSmallGuide) {
    // Where the common part of two guides is the whole small one, the
    // junction over it is the step (its modes as the common functions,
    // coupling 1 with themselves): two ways of solving one matching.
    ModeTable table(1);
    const double k = 2 * kPi / 29.979;
    for (const auto& [a, b] : {std::pair{11.0, 17.8}, std::pair{17.8, 11.0}, std::pair{12.0, 12.5}}) {
        const GuideModes left = guideModes(a, table.below(2.5 * a), k);
        const GuideModes right = guideModes(b, table.below(2.5 * b), k);
        const GuideModes& small = a < b ? left : right;
        const GuideModes& large = a < b ? right : left;
        const std::vector<double> x =
            couplingIntegrals(1, small.radius, small.modes, large.radius, large.modes);
        std::vector<double> same(static_cast<std::size_t>(small.size()) * small.size(), 0.0);
        for (int i = 0; i < small.size(); ++i) same[i + static_cast<std::size_t>(i) * small.size()] = 1;
        const Gsm over = a < b ? overlapJunction(same, left, x, right, small.size())
                               : overlapJunction(x, left, same, right, small.size());
        const Gsm step = junction(1, left, right);
        EXPECT_LT(maxDifference(whole(over), whole(step)), 1e-13) << a << " " << b;
        checkLosslessReciprocal(over, left, right, 1e-13);
    }
}

TEST(Cascade, GuideCutIntoPiecesIsTheUncutGuide) {
    ModeTable table(1);
    const double k = 0.5, a = 10, b = 18, length = 37;
    const GuideModes ga = guideModes(a, table.below(40.0 / b * a), k);
    const GuideModes gb = guideModes(b, table.below(40.0), k);
    // A step followed by the large guide, whole and as five stars.
    Gsm whole = junction(1, ga, gb);
    Gsm cut = whole;
    whole = star(whole, uniform(gb, length));
    for (int i = 0; i < 5; ++i) cut = star(cut, uniform(gb, length / 5));
    for (const auto& [x, y] : {std::pair{&whole.s11, &cut.s11},
                               {&whole.s12, &cut.s12},
                               {&whole.s21, &cut.s21},
                               {&whole.s22, &cut.s22}})
        EXPECT_LT(maxDifference(*x, *y), 1e-12);
    // And a step up, a length, a step down against the cascade's own
    // bookkeeping of three sections.
    const std::vector<Section> three = {{a, 2}, {b, length}, {a, 3}};
    const Gsm c = cascadeGsm(table, three, k, table.below(40.0).size());
    Gsm manual =
        star(star(star(uniform(ga, 2), junction(1, ga, gb)), uniform(gb, length)), junction(1, gb, ga));
    manual = star(manual, uniform(ga, 3));
    EXPECT_LT(maxDifference(c.s11, manual.s11), 1e-12);
    EXPECT_LT(maxDifference(c.s21, manual.s21), 1e-12);
}

TEST(Cascade, AnExcitingModeCutOffInThePortIsRefused) {
    // A port of radius 5 at k = 0.5 (k a = 2.5): TE11 propagates, TM11 is
    // cut off (3.832); both cascades refuse TM11 with a reason that names
    // it, and solve TE11.
    ModeTable table(1);
    const double k = 0.5;
    const std::vector<Section> sections = {{5, 10}, {11.5, 20}};
    const Cascade plain(table, sections, 20);
    const RegionCascade sliced(table, crossSections({{0, 5}, {10, 5}, {10, 11.5}, {30, 11.5}}, 1, 100), 20);
    for (const auto& solve :
         std::vector<std::function<Response(Excitation)>>{[&](Excitation e) { return plain.solve(k, e); },
                                                          [&](Excitation e) { return sliced.solve(k, e); }}) {
        EXPECT_EQ(solve({true, 1}).portIndex, 0);
        try {
            solve({false, 1});
            ADD_FAILURE() << "TM11 solved below its cut-off";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(
                e.what(),
                "the exciting mode TM11 is cut off in the port (radius 5: k a 2.5, its cut-off 3.83171)");
        }
    }
}

TEST(Cascade, UniformGuideHasNoReflectionAndPhaseBetaL) {
    ModeTable table(1);
    const double a = 12, k = 2 * kPi / 30, length = 100;
    const Gsm s = cascadeGsm(table, {{a, length}}, k, 8);
    for (cplx x : s.s11.v) EXPECT_EQ(x, 0.0);
    // TE11: x = 1.8411837813406593 (the first zero of J1').
    const double kc = 1.8411837813406593 / a, beta = std::sqrt(k * k - kc * kc);
    EXPECT_NEAR(std::arg(s.s21(0, 0)), std::remainder(beta * length, 2 * kPi), 1e-12);
    EXPECT_NEAR(std::abs(s.s21(0, 0)), 1, 1e-14);
    // An evanescent mode decays as exp(-alpha L).
    const Mode& last = cascadeGsm(table, {{a, length}}, k, 8).s21.rows == 8 ? table.first(8).back() : Mode{};
    const double alpha = std::sqrt(std::pow(last.x / a, 2) - k * k);
    EXPECT_NEAR(std::abs(s.s21(7, 7)) / std::exp(-alpha * length), 1, 1e-10);
}

TEST(Junction, VanishingStepTendsToTheIdentity) {
    ModeTable table(1);
    const double k = 0.5, a = 10;
    for (double step : {1e-3, 1e-5}) {
        const Gsm s = cascadeGsm(table, {{a, 0}, {a * (1 + step), 0}}, k, 20);
        double offIdentity = 0;
        for (int i = 0; i < s.left(); ++i)
            for (int j = 0; j < s.left(); ++j) {
                offIdentity = std::max(offIdentity, std::abs(s.s11(i, j)));
                offIdentity = std::max(offIdentity, std::abs(s.s21(i, j) - (i == j ? 1.0 : 0.0)));
            }
        EXPECT_LT(offIdentity, 50 * step) << step;
    }
}

TEST(Junction, LargeStepReflectionConvergesWithTheModeCount) {
    // TE11 from a guide of radius 10 into one of 30, k a = 2.5: the
    // reflection at N modes in the large guide against N = 240.
    ModeTable table(1);
    const std::vector<Section> step = {{10, 0}, {30, 0}};
    const double k = 0.25;
    const cplx converged = cascadeGsm(table, step, k, 240).s11(0, 0);
    double last = 1;
    for (int n : {6, 12, 24, 48, 96}) {
        const double error = std::abs(cascadeGsm(table, step, k, n).s11(0, 0) - converged);
        EXPECT_LT(error, last) << n;
        last = error;
    }
    EXPECT_LT(last, 2e-4);
}

TEST(Cascade, ReflectionSweepIsTheStarProductCascade) {
    // A corrugated horn: a throat of radius 6, then 30 slots (tooth and
    // slot radii growing linearly, slots a quarter wave deep tapering from
    // a half wave) with an evanescent-rich mode set, at three wavenumbers.
    // The solver's reflection sweep gives the exciting mode's reflection
    // and the aperture's amplitudes of the full star-product cascade.
    std::vector<Section> horn = {{6, 10}};
    const double lambda = 10;
    for (int i = 0; i < 30; ++i) {
        const double tooth = 6 + 0.5 * i, depth = lambda * (0.5 - 0.25 * i / 29);
        horn.push_back({tooth, 0.6});
        horn.push_back({tooth + depth, 1.4});
    }
    horn.push_back({6 + 0.5 * 30, 5});
    ModeTable table(1);
    for (double k : {2 * kPi / 11, 2 * kPi / lambda, 2 * kPi / 9}) {
        const Response r = solveCascade(table, horn, k, 40, {true, 1});
        const Gsm g = cascadeGsm(table, horn, k, 40);
        ASSERT_EQ(static_cast<int>(r.reflected.size()), g.left());
        ASSERT_EQ(static_cast<int>(r.forward.size()), g.right());
        double d = 0, size = 0;
        for (int i = 0; i < g.left(); ++i) d = std::max(d, std::abs(r.reflected[i] - g.s11(i, r.portIndex)));
        for (int i = 0; i < g.right(); ++i) {
            d = std::max(d, std::abs(r.forward[i] - g.s21(i, r.portIndex)));
            size = std::max(size, std::abs(r.forward[i]));
        }
        EXPECT_LT(d, 1e-10) << k;
        EXPECT_GT(size, 0.1) << k;
        EXPECT_EQ(r.junctions, 60);  // the first tooth continues the throat
    }
}

// A test matrix of pseudo-random entries in the unit square (a linear
// congruential sequence from the seed).
Matrix filled(int rows, int cols, unsigned seed) {
    Matrix a(rows, cols);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / (1 << 24) * 2 - 1;
    };
    for (cplx& x : a.v) {
        const double re = next();
        x = {re, next()};
    }
    return a;
}

// The processor's own kernels (each one it has) give BLAS's products and
// LAPACK's solutions, at every size a block leaves over (rows and columns
// past the last whole block) and with every kind of alpha and beta.
TEST(LinearAlgebra, OwnKernelsAgreeWithBlasAndLapack) {
    const Kernels before = kernels();
    struct Size {
        int m, n, k;
    };
    const std::vector<Size> sizes = {{1, 1, 1}, {2, 3, 5},   {3, 7, 2},    {5, 4, 9},    {7, 5, 3},
                                     {9, 6, 8}, {13, 11, 4}, {37, 90, 17}, {90, 90, 90}, {4, 2, 0}};
    const std::vector<std::pair<cplx, cplx>> scalars = {{1.0, 0.0}, {-1.0, 1.0}, {{0.3, -2}, {1.5, 0.5}}};
    for (const Kernels kind : {Kernels::Avx2, Kernels::Avx512}) {
        if (!kernelsAvailable(kind)) continue;
        for (const Size z : sizes)
            for (const auto& [alpha, beta] : scalars) {
                const Matrix a = filled(z.m, z.k, 1), b = filled(z.k, z.n, 2), c = filled(z.m, z.n, 3);
                Matrix expected = c, actual = c;
                useKernels(Kernels::Blas);
                multiply(a, b, expected, alpha, beta);
                useKernels(kind);
                multiply(a, b, actual, alpha, beta);
                EXPECT_LT(maxDifference(expected, actual), 1e-13 * (z.k + 1))
                    << static_cast<int>(kind) << " " << z.m << "x" << z.n << "x" << z.k << " " << alpha;
            }
        for (const int n : {1, 2, 3, 8, 17, 90})
            for (const int cols : {1, n + 3}) {
                const Matrix a = filled(n, n, 4), b = filled(n, cols, 5);
                Matrix la = a, lb = b, oa = a, ob = b;
                useKernels(Kernels::Blas);
                ASSERT_TRUE(solveInPlace(la, lb));
                useKernels(kind);
                ASSERT_TRUE(solveInPlace(oa, ob));
                EXPECT_LT(maxDifference(lb, ob), 1e-10 * maxDifference(lb, Matrix(n, cols)))
                    << static_cast<int>(kind) << " " << n << " " << cols;
                EXPECT_LT(maxDifference(product(a, ob), b), 1e-11) << static_cast<int>(kind) << " " << n;
            }
        // A singular matrix is reported as LAPACK reports it.
        Matrix singular = filled(5, 5, 6), rhs = filled(5, 2, 7);
        for (int i = 0; i < 5; ++i) singular(i, 3) = 0;
        EXPECT_FALSE(solveInPlace(singular, rhs));
    }
    // A product known to be symmetric (a a^T) by its lower part, on every
    // kernel.
    for (const Kernels kind : {Kernels::Blas, Kernels::Avx2, Kernels::Avx512}) {
        if (!kernelsAvailable(kind)) continue;
        useKernels(kind);
        for (const int n : {1, 5, 24, 25, 49, 90}) {
            const Matrix a = filled(n, 37, 8), at = a.transposed();
            Matrix full, half;
            multiply(a, at, full, cplx(0.5, -1));
            multiplySymmetric(a, at, half, cplx(0.5, -1));
            EXPECT_LT(maxDifference(full, half), 1e-13 * 37) << static_cast<int>(kind) << " " << n;
        }
    }
    useKernels(before);
}

TEST(Cascade, EveryKernelGivesTheSameHorn) {
    // A corrugated horn of 20 slots: its reflection and aperture amplitudes
    // by BLAS and LAPACK and by each kernel of the processor's.
    std::vector<Section> horn = {{6, 10}};
    for (int i = 0; i < 20; ++i) {
        horn.push_back({6 + 0.5 * i, 0.6});
        horn.push_back({6 + 0.5 * i + 2.5, 1.4});
    }
    ModeTable table(1);
    const Kernels before = kernels();
    useKernels(Kernels::Blas);
    const Response blas = solveCascade(table, horn, 2 * kPi / 10, 60, {true, 1});
    for (const Kernels kind : {Kernels::Avx2, Kernels::Avx512}) {
        if (!kernelsAvailable(kind)) continue;
        useKernels(kind);
        const Response own = solveCascade(table, horn, 2 * kPi / 10, 60, {true, 1});
        double d = 0;
        for (std::size_t i = 0; i < own.reflected.size(); ++i)
            d = std::max(d, std::abs(own.reflected[i] - blas.reflected[i]));
        for (std::size_t i = 0; i < own.forward.size(); ++i)
            d = std::max(d, std::abs(own.forward[i] - blas.forward[i]));
        EXPECT_LT(d, 1e-12) << static_cast<int>(kind);
    }
    useKernels(before);
}

TEST(Radiation, LargeTe11ApertureHasTheTe11Efficiency) {
    // A TE11 guide of k a = 40 radiates with the aperture efficiency of the
    // uniform-phase TE11 field, 0.8368, within 0.05 dB (its own wave
    // impedance is within 0.1 % of free space's).
    ModeTable table(1);
    const double a = 40, k = 1;
    const GuideModes g = guideModes(a, table.first(3), k);
    const ApertureRadiation r(g, {1.0, 0.0, 0.0}, k);
    const double efficiency = r.directivity() / std::pow(k * a, 2);
    EXPECT_NEAR(10 * std::log10(efficiency / 0.8368), 0, 0.05);
    // The E- and H-plane fields meet on the axis; the pattern has no cross
    // polarisation at 45 degrees beyond a (a - b) / 2 of a small size.
    const PatternSample s0 = r.at(0);
    EXPECT_NEAR(std::abs(s0.a - s0.b), 0, 1e-12 * std::abs(s0.a));
    // The pattern over a list of angles, made once for each |sin theta|,
    // is the pattern at each angle (behind the aperture too).
    const std::vector<double> degrees = {-180, -135, -30, 0, 1, 30, 89.5, 90, 90.5, 150, 179, 180, 330};
    const std::vector<PatternSample> many = r.atDegrees(degrees);
    for (std::size_t i = 0; i < degrees.size(); ++i) {
        const PatternSample one = r.at(degrees[i] * kPi / 180);
        EXPECT_NEAR(std::abs(many[i].a - one.a), 0, 1e-12 * std::abs(s0.a)) << degrees[i];
        EXPECT_NEAR(std::abs(many[i].b - one.b), 0, 1e-12 * std::abs(s0.a)) << degrees[i];
    }
}

TEST(Radiation, TheDirectivityDoesNotDependOnTheAmplitudesSize) {
    // A wave that decayed through cut-off sections to 2^-545 (1.7e-164)
    // reaches the aperture: its radiated power is below the smallest
    // double, yet its pattern and directivity are those of the same field
    // at unit size to the last digit (they came out infinite).  No wave at all, or one not finite, is
    // refused with a reason.
    ModeTable table(1);
    const double a = 3, k = 1;
    const GuideModes g = guideModes(a, table.first(5), k);  // TE11 propagates, the rest are cut off
    const std::vector<cplx> unit = {1.0, cplx(0.2, 0.5), cplx(-0.3, 0.1), 0.05, cplx(0, -0.02)};
    std::vector<cplx> tiny = unit;
    for (cplx& x : tiny) x *= std::ldexp(1.0, -545);
    const ApertureRadiation one(g, unit, k), small(g, tiny, k);
    EXPECT_EQ(small.directivity(), one.directivity());
    EXPECT_GT(one.directivity(), 1);
    for (double theta : {0.0, 0.5, 1.5, 3.0}) {
        EXPECT_EQ(small.at(theta).a, one.at(theta).a) << theta;
        EXPECT_EQ(small.at(theta).b, one.at(theta).b) << theta;
    }
    EXPECT_EQ(he11Purity(g, tiny), he11Purity(g, unit));
    for (const cplx bad : {cplx(0), cplx(std::nan(""), 0), cplx(0, HUGE_VAL)}) {
        std::vector<cplx> v(5, 0.0);
        v[2] = bad;
        try {
            const ApertureRadiation r(g, v, k);
            ADD_FAILURE() << "radiated " << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace horn::modes
