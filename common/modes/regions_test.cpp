// Coaxial modes and the cascade of slices of discs and annuli against a
// second method (the radial equation integrated numerically), their
// limits, what any lossless reciprocal junction must satisfy, and the
// circular cascade where both apply.
#include "regions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace horn::modes {
namespace {

constexpr double kPi = std::numbers::pi;

// The cut-offs of the annulus a < rho < b by shooting: the radial
// equation Z'' + Z' / rho + (p^2 - m^2 / rho^2) Z = 0 integrated by
// fourth-order Runge-Kutta from the inner wall (Z = 0, Z' = 1 for TM;
// Z = 1, Z' = 0 for TE) to the outer one, the end value (Z for TM, Z' for
// TE) as a function of p scanned and its sign changes bisected.
double shootEnd(int m, bool te, double a, double b, double p) {
    const int steps = 1500;
    const double h = (b - a) / steps;
    double z = te ? 1 : 0, d = te ? 0 : 1, r = a;
    auto f = [&](double rho, double zz, double dd) { return -dd / rho - (p * p - m * m / (rho * rho)) * zz; };
    for (int i = 0; i < steps; ++i) {
        const double k1z = d, k1d = f(r, z, d);
        const double k2z = d + h / 2 * k1d, k2d = f(r + h / 2, z + h / 2 * k1z, d + h / 2 * k1d);
        const double k3z = d + h / 2 * k2d, k3d = f(r + h / 2, z + h / 2 * k2z, d + h / 2 * k2d);
        const double k4z = d + h * k3d, k4d = f(r + h, z + h * k3z, d + h * k3d);
        z += h / 6 * (k1z + 2 * k2z + 2 * k3z + k4z);
        d += h / 6 * (k1d + 2 * k2d + 2 * k3d + k4d);
        r += h;
    }
    return te ? d : z;
}

std::vector<double> shotCutoffs(int m, bool te, double a, double b, double pMax) {
    std::vector<double> out;
    const double step = std::min(kPi / (b - a), 1 / b) / 25;
    double p = step / 10, f = shootEnd(m, te, a, b, p);
    for (double q = p + step; q < pMax; p = q, q += step) {
        const double g = shootEnd(m, te, a, b, q);
        if (f * g < 0) {
            double lo = p, hi = q, flo = f;
            for (int i = 0; i < 60; ++i) {
                const double mid = (lo + hi) / 2, fm = shootEnd(m, te, a, b, mid);
                if ((fm < 0) == (flo < 0)) {
                    lo = mid;
                    flo = fm;
                } else {
                    hi = mid;
                }
            }
            out.push_back((lo + hi) / 2);
        }
        f = g;
    }
    return out;
}

TEST(CoaxialModes, BesselValuesAreTheLibrarysToTheBit) {
    // The cylinder functions of the couplings and cut-offs, made from fewer
    // library calls at order 1: the values of jn, yn and (Z_{m-1} -
    // Z_{m+1}) / 2 exactly, from small arguments to far beyond any mode's.
    int compared = 0;
    for (const int m : {0, 1, 2})
        for (double x = 1e-6; x < 1e4; x *= 1.0003) {
            const BesselValue j = cylinderJ(m, x), y = cylinderY(m, x);
            const double jd = m == 0 ? -::jn(1, x) : (::jn(m - 1, x) - ::jn(m + 1, x)) / 2;
            const double yd = m == 0 ? -::yn(1, x) : (::yn(m - 1, x) - ::yn(m + 1, x)) / 2;
            ASSERT_EQ(j.v, ::jn(m, x)) << "m " << m << " x " << x;
            ASSERT_EQ(j.d, jd) << "m " << m << " x " << x;
            ASSERT_EQ(y.v, ::yn(m, x)) << "m " << m << " x " << x;
            ASSERT_EQ(y.d, yd) << "m " << m << " x " << x;
            ++compared;
        }
    EXPECT_GT(compared, 200000);
}

// The cut-offs by the plain method: the cross product of jn and yn
// scanned from 1e-3 / b at 1/16 of the root spacing (of the smaller of it
// and 2 m / (a + b) up to 1.5 times the latter), each sign change bisected
// to the relative width 1e-15.
std::vector<double> bisectedCutoffs(int m, bool te, double a, double b, double pMax) {
    auto d = [](double (*f)(int, double), int n, double x) {
        return n == 0 ? -f(1, x) : (f(n - 1, x) - f(n + 1, x)) / 2;
    };
    auto cross = [&](double p) {
        return te ? d(::jn, m, p * a) * d(::yn, m, p * b) - d(::jn, m, p * b) * d(::yn, m, p * a)
                  : ::jn(m, p * a) * ::yn(m, p * b) - ::jn(m, p * b) * ::yn(m, p * a);
    };
    const double spacing = kPi / (b - a), first = 2.0 * std::max(m, 1) / (a + b);
    std::vector<double> roots;
    double p = 1e-3 / b, f = cross(p);
    while (p < pMax) {
        const double q = std::min(p + (p < 1.5 * first ? std::min(spacing, first) : spacing) / 16, pMax);
        const double g = cross(q);
        if (f == 0) roots.push_back(p);
        if (f * g < 0) {
            double lo = p, hi = q, flo = f;
            while (hi - lo > 1e-15 * hi) {
                const double mid = (lo + hi) / 2, fm = cross(mid);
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

TEST(CoaxialModes, CutoffsAreThoseOfThePlainScanAndBisection) {
    // The faster search (both kinds by one scan, nothing evaluated below
    // m / b, bisection led by Brent's method) finds the same roots to the
    // bit: b / a from 1.001 to 1000, orders 0 to 2, a few roots to many.
    int roots = 0;
    for (const double ratio : {1.001, 1.01, 1.2, 2.0, 4.0, 10.0, 100.0, 1000.0})
        for (const double pMax : {3.0, 40.0, 400.0})
            for (const int m : {0, 1, 2})
                for (const bool te : {true, false}) {
                    const double b = 2.5, a = b / ratio;
                    const std::vector<double> plain = bisectedCutoffs(m, te, a, b, pMax);
                    EXPECT_EQ(coaxialCutoffs(m, te, a, b, pMax), plain)
                        << "b/a " << ratio << " p below " << pMax << " order " << m << (te ? " TE" : " TM");
                    roots += static_cast<int>(plain.size());
                }
    EXPECT_GT(roots, 3000);
}

TEST(CoaxialModes, CutoffsAgreeWithTheRadialEquationIntegrated) {
    // Radius ratios 1.2, 2, 4 and 10 (b = 1), order 1, the roots below 40.
    for (const double ratio : {1.2, 2.0, 4.0, 10.0}) {
        const double a = 1 / ratio, b = 1;
        for (const bool te : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "b/a " << ratio << (te ? " TE" : " TM"));
            const std::vector<double> roots = coaxialCutoffs(1, te, a, b, 40);
            const std::vector<double> shot = shotCutoffs(1, te, a, b, 40);
            ASSERT_EQ(roots.size(), shot.size());
            ASSERT_GE(roots.size(), 2u);
            for (std::size_t i = 0; i < roots.size(); ++i) EXPECT_NEAR(roots[i] / shot[i], 1, 1e-8);
        }
    }
}

TEST(CoaxialModes, CutoffsTendToTheirLimits) {
    // A narrow gap: TE11 near 2 / (a + b) (the mean circumference a
    // wavelength), TE1n near (n - 1) pi / (b - a), TM1n near n pi / (b - a).
    const double a = 1, b = 1.01;
    const std::vector<double> te = coaxialCutoffs(1, true, a, b, 350),
                              tm = coaxialCutoffs(1, false, a, b, 350);
    ASSERT_GE(te.size(), 2u);
    ASSERT_GE(tm.size(), 1u);
    EXPECT_NEAR(te[0] * (a + b) / 2, 1, 1e-4);
    EXPECT_NEAR(te[1] * (b - a) / kPi, 1, 1e-3);
    EXPECT_NEAR(tm[0] * (b - a) / kPi, 1, 1e-3);
    // The TE11 root kc a of the coaxial guide as tabulated (Marcuvitz,
    // Waveguide Handbook, 1951): 0.6773 at b/a = 2, 0.4111 at b/a = 4.
    EXPECT_NEAR(coaxialCutoffs(1, true, 1, 2, 1).at(0), 0.6773, 1e-4);
    EXPECT_NEAR(coaxialCutoffs(1, true, 1, 4, 1).at(0), 0.4111, 1e-4);
    // A thin inner conductor: the circular guide's zeros of J1' and J1.
    const std::vector<double> te0 = coaxialCutoffs(1, true, 1e-4, 1, 6),
                              tm0 = coaxialCutoffs(1, false, 1e-4, 1, 6);
    ASSERT_FALSE(te0.empty());
    ASSERT_FALSE(tm0.empty());
    EXPECT_NEAR(te0[0], 1.8411837813406593, 1e-6);
    EXPECT_NEAR(tm0[0], 3.8317059702075123, 1e-6);
}

TEST(CoaxialModes, ClosedFormCouplingsAgreeWithQuadrature) {
    ModeTable table(1);
    // An annulus in a disc, an annulus in a wider annulus, a disc in a disc.
    struct Case {
        Region small, large;
    };
    for (const Case& c : {Case{{12, 17.8}, {0, 24.6}}, Case{{3, 5}, {2.5, 7}}, Case{{0, 10}, {0, 15}}}) {
        SCOPED_TRACE(::testing::Message() << c.small.inner << ".." << c.small.outer << " in " << c.large.inner
                                          << ".." << c.large.outer);
        const std::vector<RegionMode> s = regionModes(table, c.small, 0, 3),
                                      l = regionModes(table, c.large, 0, 3);
        ASSERT_GE(s.size(), 3u);
        double worst = 0, largest = 0;
        for (const RegionMode& x : s)
            for (const RegionMode& y : l) {
                const double closed = regionCoupling(1, x, c.small, y);
                worst = std::max(worst, std::abs(closed - regionCouplingQuadrature(1, x, c.small, y)));
                largest = std::max(largest, std::abs(closed));
            }
        EXPECT_LT(worst, 1e-10);
        EXPECT_GT(largest, 0.1);
        // All at once, the cylinder functions made once a wall: the same.
        const std::vector<double> all = regionCouplings(1, s, c.small, l);
        for (std::size_t k = 0; k < l.size(); ++k)
            for (std::size_t i = 0; i < s.size(); ++i)
                EXPECT_NEAR(all[i + k * s.size()], regionCoupling(1, s[i], c.small, l[k]), 1e-13);
    }
    // The disc's against the circular guide's own closed form.
    const std::vector<Mode> s = table.below(3 * 10.0), l = table.below(3 * 15.0);
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t k = 0; k < l.size(); ++k) {
            const RegionMode x{s[i].te, s[i].n, s[i].x / 10, 1, 0, s[i].norm, 0};
            const RegionMode y{l[k].te, l[k].n, l[k].x / 15, 1, 0, l[k].norm, 0};
            EXPECT_NEAR(regionCoupling(1, x, {0, 10}, y), coupling(1, s[i], 10, l[k], 15), 1e-12);
        }
}

TEST(CoaxialModes, QuadratureOnThreadsAtOnce) {
    // The Gauss-Legendre rules are made once a point count and shared:
    // four threads asking at once (each in its own order) for the couplings
    // of an annulus in a wider one, some sixty point counts, get the closed
    // form's and one another's to the bit.
    ModeTable table(1);
    const Region small{3, 5}, large{2.5, 7};
    const std::vector<RegionMode> s = regionModes(table, small, 0, 12), l = regionModes(table, large, 0, 12);
    std::vector<double> closed;
    for (const RegionMode& x : s)
        for (const RegionMode& y : l) closed.push_back(regionCoupling(1, x, small, y));
    std::vector<std::vector<double>> got(4, std::vector<double>(closed.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < closed.size(); ++k) {
                const std::size_t i = t % 2 ? k : closed.size() - 1 - k;
                got[t][i] = regionCouplingQuadrature(1, s[i / l.size()], small, l[i % l.size()]);
            }
        });
    for (std::thread& t : threads) t.join();
    ASSERT_GT(closed.size(), 400u);
    for (std::size_t i = 0; i < closed.size(); ++i) {
        EXPECT_NEAR(got[0][i], closed[i], 1e-10) << i;
        for (std::size_t t = 1; t < got.size(); ++t) EXPECT_EQ(got[t][i], got[0][i]) << i;
    }
}

TEST(CoaxialModes, EachModeIsTheSumOfTheLargerRegionsModes) {
    // Parseval: a unit mode of the small region, expanded in the complete
    // set of the larger region's modes, has the sum of the squares of its
    // couplings 1 (the field is cut at the small region's walls, so the
    // sum converges slowly: within 1 % at several hundred modes).
    ModeTable table(1);
    struct Case {
        Region small, large;
    };
    for (const Case& c : {Case{{12, 17.8}, {0, 24.6}}, Case{{3, 5}, {2.5, 7}}}) {
        const std::vector<RegionMode> s =
            regionModes(table, c.small, 0, 1.5 / (c.small.outer - c.small.inner));
        const std::vector<RegionMode> l = regionModes(table, c.large, 0, 600 / c.large.outer);
        const std::vector<double> x = regionCouplings(1, s, c.small, l);
        for (std::size_t i = 0; i < s.size(); ++i) {
            double sum = 0;
            for (std::size_t k = 0; k < l.size(); ++k) sum += x[i + k * s.size()] * x[i + k * s.size()];
            EXPECT_NEAR(sum, 1, 0.01) << (s[i].te ? "TE" : "TM") << s[i].n;
            EXPECT_LT(sum, 1 + 1e-9);
        }
    }
}

// The whole S of a GSM, ports 1 then 2, and its worst departures from
// unitarity over the propagating modes and from symmetry.
void expectLosslessReciprocal(const Gsm& g, const std::vector<bool>& propagates, double tol) {
    const int n1 = g.left(), n = n1 + g.right();
    auto at = [&](int i, int j) -> cplx {
        if (j < n1) return i < n1 ? g.s11(i, j) : g.s21(i - n1, j);
        return i < n1 ? g.s12(i, j - n1) : g.s22(i - n1, j - n1);
    };
    double unitary = 0, symmetric = 0;
    int open = 0;
    for (int i = 0; i < n; ++i) {
        if (!propagates[i]) continue;
        ++open;
        for (int j = 0; j < n; ++j) {
            if (!propagates[j]) continue;
            cplx sum = 0;
            for (int k = 0; k < n; ++k)
                if (propagates[k]) sum += std::conj(at(k, i)) * at(k, j);
            unitary = std::max(unitary, std::abs(sum - (i == j ? 1.0 : 0.0)));
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) symmetric = std::max(symmetric, std::abs(at(i, j) - at(j, i)));
    EXPECT_GE(open, 3);
    EXPECT_LT(unitary, tol);
    EXPECT_LT(symmetric, tol);
}

GuideModes unitGuide(const std::vector<RegionMode>& modes, double k) {
    std::vector<Mode> md;
    for (const RegionMode& r : modes) md.push_back({r.te, r.n, r.p, r.norm, 0});
    return guideModes(1.0, md, k);
}

TEST(CoaxialModes, GrooveJunctionIsLosslessAndReciprocal) {
    // The disc of radius 11 and the annulus 12..17.8 (a groove behind a
    // ridge 1 thick) opening into the disc of 17.8: every port open, the
    // groove's coaxial modes among them; k for 10 GHz in millimetres.
    ModeTable table(1);
    const double k = 2 * kPi / 29.979, pMax = 2.5;
    const Region disc{0, 11}, groove{12, 17.8}, large{0, 17.8};
    std::vector<RegionMode> small = regionModes(table, disc, 0, pMax);
    const std::vector<RegionMode> g = regionModes(table, groove, 1, pMax),
                                  l = regionModes(table, large, 0, pMax);
    small.insert(small.end(), g.begin(), g.end());
    std::vector<double> x(small.size() * l.size());
    for (std::size_t j = 0; j < l.size(); ++j)
        for (std::size_t i = 0; i < small.size(); ++i)
            x[i + j * small.size()] = regionCoupling(1, small[i], small[i].region == 0 ? disc : groove, l[j]);
    const GuideModes gs = unitGuide(small, k), gl = unitGuide(l, k);
    std::vector<bool> propagates = gs.propagates;
    propagates.insert(propagates.end(), gl.propagates.begin(), gl.propagates.end());
    int grooveOpen = 0;
    for (std::size_t i = 0; i < small.size(); ++i) grooveOpen += small[i].region == 1 && gs.propagates[i];
    EXPECT_EQ(grooveOpen, 1);  // the coaxial TE11
    expectLosslessReciprocal(stepFromCoupling(scaledCoupling(x, gs, gl)), propagates, 1e-10);
}

std::vector<bool> endPropagation(const RegionCascade& c, double k) {
    const Response r = c.solve(k, {true, 1});
    std::vector<bool> p = r.port.propagates;
    p.insert(p.end(), r.aperture.propagates.begin(), r.aperture.propagates.end());
    return p;
}

TEST(RegionCascade, ShortedGroovesAndLeaningSlotsAreLosslessAndReciprocal) {
    const double k = 2 * kPi / 29.979;
    // Two axial grooves (the first quarter-wave deep, the second shallow),
    // a slot leaning back 30 degrees over a flared wall.
    const std::vector<WallPoint> grooves = {{-60, 11},   {-20, 11},   {-20, 12},   {-27.5, 12}, {-27.5, 17.8},
                                            {-10, 17.8}, {-10, 18.8}, {-12, 18.8}, {-12, 24.6}, {0, 24.6}};
    const std::vector<WallPoint> leaning = {{-60, 11},     {-40, 11},     {-30, 16.8}, {-34, 23.7},
                                            {-29.7, 26.2}, {-25.7, 19.3}, {-20, 22.6}, {0, 22.6}};
    // A groove opening in the aperture plane beside the guide (a choke):
    // the last slice meets the disc of its outer radius there.
    const std::vector<WallPoint> choke = {{-60, 11}, {0, 11}, {0, 12}, {-7.5, 12}, {-7.5, 24.6}, {0, 24.6}};
    for (const auto* wall : {&grooves, &leaning, &choke}) {
        ModeTable table(1);
        const RegionCascade c(table, crossSections(*wall, 29.979 / 40, 20000), 30);
        expectLosslessReciprocal(c.gsm(k), endPropagation(c, k), 1e-10);
    }
}

TEST(RegionCascade, AHairlineOverlapOfTwoSlicesKeepsItsDigits) {
    // A groove's annulus (12..17.8) followed by an annulus (17.8 - w .. 24)
    // that overlaps it by a hairline w: the common part of the two slices
    // holds an annulus 2.8e-9 of its radius wide, whose coaxial TE11
    // couples by about sqrt(w) into either side.  Two steps through it
    // joined by a star product cancelled near-unit reflections and were
    // 1.6e-9 from lossless here (1.7e-12 at w = 1e-4, growing as 1 / w).
    const double k = 2 * kPi / 29.979, w = 5e-8;
    const std::vector<CrossSection> slices = {
        {{{0, 11}}, 20}, {{{0, 11}, {12, 17.8}}, 7.5}, {{{0, 11}, {17.8 - w, 24}}, 5}, {{{0, 24}}, 10}};
    ModeTable table(1);
    const RegionCascade c(table, slices, 30);
    expectLosslessReciprocal(c.gsm(k), endPropagation(c, k), 1e-13);
}

TEST(RegionCascade, AStepProfileGivesTheCircularCascade) {
    // Without grooves the slices are the circular sections, and both
    // cascades (their own coupling integrals) give the same S.
    ModeTable table(1);
    const std::vector<WallPoint> wall = {{-60, 11},   {-20, 11},   {-20, 17.8},
                                         {-10, 17.8}, {-10, 24.6}, {0, 24.6}};
    const double k = 2 * kPi / 29.979;
    const std::vector<CrossSection> slices = crossSections(wall, 1, 20000);
    ASSERT_EQ(slices.size(), 3u);
    const Gsm a = RegionCascade(table, slices, 30).gsm(k);
    const Gsm b = cascadeGsm(table, staircase(wall, 1, 1), k, 30);
    ASSERT_EQ(a.left(), b.left());
    ASSERT_EQ(a.right(), b.right());
    double d = 0;
    for (std::size_t i = 0; i < a.s11.v.size(); ++i) d = std::max(d, std::abs(a.s11.v[i] - b.s11.v[i]));
    for (std::size_t i = 0; i < a.s21.v.size(); ++i) d = std::max(d, std::abs(a.s21.v[i] - b.s21.v[i]));
    EXPECT_LT(d, 1e-10);
}

TEST(RegionCascade, SlicesOfGroovesAndOfALeaningSlot) {
    // A groove: the port disc, the disc with the groove's annulus, the
    // wider disc it opens into.
    const std::vector<WallPoint> groove = {{-60, 11},   {-20, 11},     {-20, 12},
                                           {-27.5, 12}, {-27.5, 17.8}, {0, 17.8}};
    const std::vector<CrossSection> g = crossSections(groove, 1, 20000);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_NEAR(g[0].length, 32.5, 1e-9);
    ASSERT_EQ(g[1].regions.size(), 2u);
    EXPECT_NEAR(g[1].regions[0].outer, 11, 1e-9);
    EXPECT_NEAR(g[1].regions[1].inner, 12, 1e-9);
    EXPECT_NEAR(g[1].regions[1].outer, 17.8, 1e-9);
    EXPECT_NEAR(g[1].length, 7.5, 1e-9);
    EXPECT_NEAR(g[2].regions[0].outer, 17.8, 1e-9);
    // Walls of the slot leaning back: no slice longer than the length
    // given, nor a radius moving by more within one.
    const std::vector<WallPoint> leaning = {{-60, 11},     {-40, 11},     {-30, 16.8}, {-34, 23.7},
                                            {-29.7, 26.2}, {-25.7, 19.3}, {-20, 22.6}, {0, 22.6}};
    const std::vector<CrossSection> l = crossSections(leaning, 0.5, 20000);
    int annular = 0;
    for (const CrossSection& s : l) annular += s.regions.size() > 1;
    EXPECT_GT(annular, 10);
    // Refused: a wall behind the port plane, a port plane across a groove.
    EXPECT_THROW(crossSections({{-20, 11}, {-25, 12}, {0, 12}}, 1, 20000), std::invalid_argument);
    EXPECT_THROW(crossSections(leaning, 0.5, 100), std::invalid_argument);
}

}  // namespace
}  // namespace horn::modes
